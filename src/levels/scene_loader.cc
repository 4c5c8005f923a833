#include "levels/scene_loader.h"

#include <charconv>
#include <cstdio>

#include "garage/game_db.h"
#include "garage/music_manager.h"

namespace rl {
namespace {

MusicManager* Music() {
  GameObject* database = GameObject::Find("DATABASE");
  return database ? database->GetComponent<MusicManager>() : nullptr;
}

}  // namespace

std::string SceneLoader::LevelSceneName(int levelNo) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", levelNo);
  return std::string("T1_") + digits;
}

int SceneLoader::LevelNumberOf(std::string_view scene) {
  constexpr std::string_view kPrefix = "T1_";
  if (!scene.starts_with(kPrefix)) return 0;
  const std::string_view digits = scene.substr(kPrefix.size());
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > MaxLevel) return 0;
  // The one spelling LevelSceneName gives: at least two digits, no extra zeros.
  return LevelSceneName(n) == scene ? n : 0;
}

void SceneLoader::OpenLevelName(const std::string& name) {
  if (MusicManager* music = Music()) music->OpenGamePlay();
  scenename = name;
  openlevelname = true;
}

void SceneLoader::OpenLavel(int levelNo) {
  if (MusicManager* music = Music()) music->OpenGamePlay();
  _levelNo = levelNo;
  openlevel = true;
}

void SceneLoader::RestartLevel() {
  scenename = SceneManager::GetActiveScene().name;
  openlevelname = true;
}

void SceneLoader::NextLevel() {
  if (_levelNo == MaxLevel) {
    GoMain();
    return;
  }
  _levelNo = _levelNo + 1;
  openlevel = true;
}

void SceneLoader::GoMain() {
  if (MusicManager* music = Music()) music->OpenMainMenu();
  gomain = true;
}

void SceneLoader::StartLoad(const std::string& scene) {
  // Between scenes nothing is being written: the moment to fold the journal in and copy the
  // progress file, so a level's booking is in the backup before the next level starts.
  if (GameDB* db = GameDB::instance.get()) db->SaveBackup();
  if (GameObject* overlay = loaderParent.get()) overlay->SetActive(true);
  asyLoader = SceneManager::LoadSceneAsync(scene);
  enPbar = true;
}

void SceneLoader::ShowProgress() {
  if (UIProgressBar* bar = progressBar.get(); bar && asyLoader)
    bar->set_value(asyLoader->progress());
}

void SceneLoader::Update() {
  // A load that was refused (no such scene, a broken file) leaves this scene running, so the
  // overlay goes away again instead of covering a scene the player can still use.
  if (enPbar && asyLoader && asyLoader->failed()) {
    if (GameObject* overlay = loaderParent.get()) overlay->SetActive(false);
    enPbar = false;
    asyLoader.reset();
  }
  if (openlevel) {
    openlevel = false;
    StartLoad(LevelSceneName(_levelNo));
  }
  if (enPbar) ShowProgress();
  if (gomain) {
    StartLoad(kMainScene);
    gomain = false;
  }
  if (openlevelname) {
    openlevelname = false;
    StartLoad(scenename);
  }
}

}  // namespace rl
