/*
 * Prepares one level's button in two passes, number first and lock state second; clickEn then
 * gates the tap. Whoever creates a button must set levelNo before it wakes.
 */
#include "levels/gui_level_button.h"

#include "core/number_format.h"
#include "garage/game_db.h"
#include "levels/scene_loader.h"

namespace rl {

void GUILevelButton::Awake() {
  if (UILabel* label = lvNumber.get()) label->text = FormatTwoDigits(levelNo);
}

void GUILevelButton::Start() {
  const GameDB* db = GameDB::instance.get();
  clickEn = levelNo == 1 || (db && db->CurrentMaxLevel >= levelNo);
  if (GameObject* o = lockObj.get()) o->SetActive(!clickEn);
  if (GameObject* o = playObj.get()) o->SetActive(clickEn);
}

void GUILevelButton::OnClick() {
  if (clickEn) SceneLoader::OpenLavel(levelNo);
}

}  // namespace rl
