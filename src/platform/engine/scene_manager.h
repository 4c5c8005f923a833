#pragma once
// Scenes by name, loaded asynchronously with progress, replacing the active scene.
//
// A load is requested in frame F (progress 0). The file is read and checked on a worker;
// at frame F+1's activation point progress reads 0.9, and at frame F+2's the old scene's objects
// (all but those kept across loads) are destroyed, the new ones are built and woken, and the
// operation is done with progress 1. The frame of the switch depends only on the request's
// frame, never on how fast the disk was, so runs stay repeatable.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rl {

using Json = nlohmann::json;
class Engine;

class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& scene_name() const { return scene_; }
  const std::string& error() const { return error_; }

 private:
  friend class SceneManager;
  std::string scene_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  std::string error_;
  int frames_waited_ = 0;
  int64_t requested_frame_ = 0;  // the frame count when requested; that frame does not count
  std::future<std::optional<Json>> document_;
};

struct Scene {
  std::string name;
  int build_index = 0;  // how many scenes were activated before this one
  bool IsValid() const { return !name.empty(); }
};

class SceneManager {
 public:
  SceneManager(Engine& engine, std::filesystem::path scenes_dir);
  ~SceneManager();

  // Static access to the current engine's scenes.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  static const Scene& GetActiveScene();

  std::shared_ptr<AsyncOperation> LoadAsync(std::string_view name);
  // Loads now, outside the frame loop (start-up and tests); false with the error logged.
  bool LoadNow(std::string_view name);
  const Scene& active() const { return active_; }
  bool Exists(std::string_view name) const;
  // Scenes made in code, looked up before the files.
  void Register(std::string name, Json doc);
  // Called by the engine at the activation point of every frame; true when a scene was
  // activated.
  bool AdvanceLoads();
  bool loading() const { return !queue_.empty(); }

 private:
  std::optional<Json> Fetch(const std::string& name, std::string* error) const;
  bool Activate(const std::string& name, const Json& doc, std::string* error);

  Engine& engine_;
  std::filesystem::path dir_;
  std::map<std::string, Json, std::less<>> registered_;
  std::vector<std::shared_ptr<AsyncOperation>> queue_;
  Scene active_;
  int activations_ = 0;
};

}  // namespace rl
