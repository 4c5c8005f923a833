#include "platform/engine/scene_manager.h"

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"

namespace rl {
namespace {

bool ValidSceneName(std::string_view name) {
  // Scene names come from content and buttons; they never leave the scenes folder.
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

SceneManager& ActiveScenes() {
  return Engine::Current()->scenes();
}

}  // namespace

SceneManager::SceneManager(Engine& engine, std::filesystem::path scenes_dir)
    : engine_(engine), dir_(std::move(scenes_dir)) {}

SceneManager::~SceneManager() {
  for (auto& op : queue_)
    if (op->document_.valid()) op->document_.wait();
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  return ActiveScenes().LoadAsync(name);
}

const Scene& SceneManager::GetActiveScene() {
  return ActiveScenes().active();
}

void SceneManager::Register(std::string name, Json doc) {
  registered_[std::move(name)] = std::move(doc);
}

bool SceneManager::Exists(std::string_view name) const {
  if (registered_.count(std::string(name))) return true;
  std::error_code ec;
  return ValidSceneName(name) &&
         std::filesystem::is_regular_file(dir_ / (std::string(name) + ".json"), ec);
}

std::optional<Json> SceneManager::Fetch(const std::string& name, std::string* error) const {
  auto it = registered_.find(name);
  if (it != registered_.end()) return it->second;
  if (!ValidSceneName(name)) {
    *error = "scene '" + name + "' does not exist";
    return std::nullopt;
  }
  return ReadJsonFile(dir_ / (name + ".json"), error);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->scene_ = std::string(name);
  op->requested_frame_ = engine_.time().frame_count;
  if (!Exists(name)) {
    Log::Error("LoadScene: scene '" + op->scene_ + "' does not exist; staying in '" + active_.name +
               "'");
    op->failed_ = true;
    op->done_ = true;
    op->error_ = "scene does not exist";
    return op;
  }
  auto registered = registered_.find(op->scene_);
  if (registered != registered_.end()) {
    std::promise<std::optional<Json>> ready;
    ready.set_value(registered->second);
    op->document_ = ready.get_future();
  } else {
    std::filesystem::path file = dir_ / (op->scene_ + ".json");
    op->document_ = std::async(std::launch::async, [file] {
      std::string error;
      std::optional<Json> doc = ReadJsonFile(file, &error);
      if (!doc) Log::Error(error);
      return doc;
    });
  }
  queue_.push_back(op);
  return op;
}

bool SceneManager::LoadNow(std::string_view name) {
  std::string error;
  std::optional<Json> doc = Fetch(std::string(name), &error);
  if (!doc) {
    Log::Error("LoadScene: " + error);
    return false;
  }
  if (!Activate(std::string(name), *doc, &error)) {
    Log::Error("LoadScene: " + error);
    return false;
  }
  return true;
}

bool SceneManager::AdvanceLoads() {
  if (queue_.empty()) return false;
  std::shared_ptr<AsyncOperation> op = queue_.front();
  // A request made earlier in this same frame waits for the next: the switch comes two
  // activation points after the request's frame wherever in the frame it was made.
  if (op->requested_frame_ == engine_.time().frame_count) return false;
  if (++op->frames_waited_ < 2) {
    op->progress_ = 0.9f;
    return false;
  }
  queue_.erase(queue_.begin());
  std::optional<Json> doc = op->document_.get();
  std::string error;
  if (!doc) {
    error = "scene '" + op->scene_ + "' could not be read";
  } else if (Activate(op->scene_, *doc, &error)) {
    op->progress_ = 1.0f;
    op->done_ = true;
    return true;
  }
  Log::Error("LoadScene: " + error + "; staying in '" + active_.name + "'");
  op->failed_ = true;
  op->done_ = true;
  op->error_ = error;
  return false;
}

bool SceneManager::Activate(const std::string& name, const Json& doc, std::string* error) {
  // Built below an inactive holding object inside an open load, so a refused file leaves the
  // running scene untouched and nothing of the new one wakes early. Only when every new root
  // stands at the top does the load end: then each Awake sees the whole new scene.
  engine_.BeginLoad();
  GameObject* holder = engine_.CreateGameObject("__loading__");
  holder->SetActive(false);
  SceneBuilder builder(engine_, (dir_ / (name + ".json")).string());
  std::vector<GameObject*> roots;
  if (!builder.Build(doc, &holder->transform(), &roots, error)) {
    engine_.DestroyImmediate(holder);
    engine_.EndLoad();
    return false;
  }
  engine_.DontDestroyOnLoad(holder);
  engine_.UnloadSceneObjects();
  active_ = Scene{name, activations_++};
  for (GameObject* root : roots) root->transform().SetParent(nullptr, false);
  engine_.DestroyImmediate(holder);
  engine_.EndLoad();
  return true;
}

}  // namespace rl
