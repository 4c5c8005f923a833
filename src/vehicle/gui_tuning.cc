/*
 * Links four sliders to the one vehicle bound through set_MTuning. Slider changes are written
 * straight into that vehicle's positions, and saving or resetting is passed on to it. Handlers
 * that touch the vehicle go through Bound, so enableTuning switches them all off together.
 */
#include "vehicle/gui_tuning.h"

#include "core/log.h"
#include "garage/native_message.h"
#include "levels/scene_loader.h"
#include "platform/ui/localization.h"
#include "vehicle/mechanic_tuning.h"

namespace rl {
namespace {

void SetSlider(const Handle<UISlider>& slider, float value) {
  if (UISlider* s = slider.get()) s->set_value(value);
}

}  // namespace

MechanicTuning* GUITuning::Bound() const {
  return enableTuning ? mTuning.get() : nullptr;
}

void GUITuning::set_MTuning(MechanicTuning* v) {
  mTuning = v;
  // Cleared first because an earlier bind may have left it on. A null v leaves the sliders where
  // they stand and the controls disabled.
  enableTuning = false;
  ShowPositions();
  enableTuning = v != nullptr;
}

void GUITuning::ShowPositions() const {
  // Reads mTuning directly instead of calling Bound, since set_MTuning calls this while the
  // controls are still disabled.
  const MechanicTuning* m = mTuning.get();
  if (!m) return;
  SetSlider(SLD_WheelRadius, m->wheelRadius);
  SetSlider(SLD_SpringLength, m->springLength);
  SetSlider(SLD_SpringStrength, m->springStrength);
  SetSlider(SLD_WheelOffset, m->wheelOfset);
}

void GUITuning::OnChange_WheelRadius(float val) {
  if (MechanicTuning* m = Bound()) m->wheelRadius = val;
}
void GUITuning::OnChange_SpringLength(float val) {
  if (MechanicTuning* m = Bound()) m->springLength = val;
}
void GUITuning::OnChange_SpringStrength(float val) {
  if (MechanicTuning* m = Bound()) m->springStrength = val;
}
void GUITuning::OnChange_WheelOffset(float val) {
  if (MechanicTuning* m = Bound()) m->wheelOfset = val;
}

void GUITuning::Save() {
  MechanicTuning* m = Bound();
  if (!m) return;
  m->SaveSetting();
  ShowSavedMessage();
}

void GUITuning::SetDefaults() {
  MechanicTuning* m = Bound();
  if (!m) return;
  m->SetDefaults();
  // The controls stay enabled here, so a change notification from a slider merely writes back the
  // default it was just given.
  ShowPositions();
}

void GUITuning::ShowSavedMessage() const {
  const std::string saved = Localization::Get("SETTING_SAVED");
  if (NativeMessage* message = NativeMessage::instance.get())
    message->ShowMessage(saved);
  else
    Log::Info(saved);  // a scene without the notice still says it somewhere
}

void GUITuning::Exit() {
  SceneLoader::GoMain();
}

}  // namespace rl
