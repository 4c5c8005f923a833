#pragma once
// F3 on the desktop shows and hides the frame-rate readout (FpsRead) at the top right of
// whatever scene runs, under the buttons in that corner; once shown it comes back in every
// scene that follows until F3 hides it again. The phone builds have no F3. An engine system;
// the application adds it.

#include "core/handle.h"
#include "platform/engine/engine_system.h"
#include "util/fps_read.h"

namespace rl {

class Engine;

class FpsReadKey : public EngineSystem {
 public:
  explicit FpsReadKey(Engine& engine) : engine_(engine) {}

  bool shown() const { return shown_; }
  // The readout of this scene, or nullptr.
  FpsRead* readout() const { return readout_.get(); }

  void AfterLateUpdate() override;

 private:
  Engine& engine_;
  bool shown_ = false;
  Handle<FpsRead> readout_;
};

}  // namespace rl
