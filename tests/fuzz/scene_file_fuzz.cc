// Scene and template files as any bytes, with every game component type registered and the
// game's content behind template references: the file is built whole or refused with a reason,
// and a refusal leaves nothing behind.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "fuzz_support.h"
#include "platform/engine/engine.h"
#include "platform/engine/json_file.h"
#include "platform/engine/scene_file.h"

using namespace rl;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  RegisterComponents();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  const std::optional<Json> doc = ParseJson(fuzz::Text(data, size), &why);
  if (!doc) return 0;
  EngineSettings settings;
  settings.content_dir = RL_CONTENT_DIR;
  settings.data_dir = fuzz::FreshScratchDir();
  Engine engine(settings);
  std::vector<GameObject*> roots;
  std::string error;
  if (!SceneBuilder(engine, "fuzz.json").Build(*doc, nullptr, &roots, &error)) {
    fuzz::Check(!error.empty() && roots.empty() && engine.objects().empty());
  }
  // The same document as a template, copied as the game copies templates.
  engine.templates().Put("FUZZ/Input", *doc);
  (void)engine.Instantiate("FUZZ/Input");
  return 0;
}
