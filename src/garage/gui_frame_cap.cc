#include "garage/gui_frame_cap.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "garage/preference_keys.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/ui/localization.h"

namespace rl {

namespace {

constexpr int kCaps[] = {0, 30, 60, 120, 144};

ApplicationState* State() {
  Engine* engine = Engine::Current();
  return engine ? &engine->application() : nullptr;
}

}  // namespace

void GUIFrameCap::Start() {
  ShowCap();
}

void GUIFrameCap::ClickFrameCap() {
  // The cap in force (the stored choice, or config.json's) picks the next one; a cap that is
  // not one of the steps goes on to the next step above it.
  ApplicationState* app = State();
  if (!app) return;
  const int* next = std::upper_bound(std::begin(kCaps), std::end(kCaps), app->frame_cap);
  const int cap = next == std::end(kCaps) ? kCaps[0] : *next;
  PreferenceKeys::FRAMECAP.Set(cap);
  app->frame_cap = cap;
  ShowCap();
}

void GUIFrameCap::ShowCap() {
  UILabel* text = label.get();
  const ApplicationState* app = State();
  if (!text || !app) return;
  const int cap = app->frame_cap;
  text->key = cap > 0 ? "FRAME_CAP" : "FRAME_CAP_NONE";
  std::string shown = Localization::Get(text->key);
  if (const size_t at = shown.find("{0}"); at != std::string::npos)
    shown.replace(at, 3, std::to_string(cap));
  text->text = shown;
}

}  // namespace rl
