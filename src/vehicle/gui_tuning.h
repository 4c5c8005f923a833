#pragma once
// The screen of the scene "Tuning": four sliders (0..1) that move the spawned vehicle's wheels
// live, and Save, SetDefaults and Exit buttons. Unbound (every control inert, nothing shown)
// until the vehicle's MechanicTuning binds itself through MTuning in its first frame.
//
//   Awake       instance = this; OnDisable: instance = empty
//   MTuning(v)  bind v, put the sliders at v's positions while still unbound (so their change
//               notifications are ignored), then enable the controls
//   OnChange_*  the slider's value becomes the matching position of the vehicle; its wheels
//               follow in the vehicle's next frame
//   Save        store the positions, then confirm with the localised "SETTING_SAVED" on the
//               scene's NativeMessage (in the log when the scene has none)
//   SetDefaults store the vehicle's defaults at once and move the sliders there (no message)
//   Exit        back to the main menu (SceneLoader::GoMain); unsaved moves are lost

#include "core/handle.h"
#include "core/singleton.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_slider.h"

namespace rl {

class MechanicTuning;

class GUITuning : public Behaviour {
 public:
  RL_COMPONENT(GUITuning)

  static inline ::rl::Instance<GUITuning> instance;  // the screen of the current scene

  Handle<UISlider> SLD_WheelRadius;
  Handle<UISlider> SLD_SpringLength;
  Handle<UISlider> SLD_SpringStrength;
  Handle<UISlider> SLD_WheelOffset;
  Handle<MechanicTuning> mTuning;
  bool enableTuning = false;

  MechanicTuning* MTuning() const { return mTuning.get(); }
  void set_MTuning(MechanicTuning* v);

  void OnChange_WheelRadius(float val);
  void OnChange_SpringLength(float val);
  void OnChange_SpringStrength(float val);
  void OnChange_WheelOffset(float val);
  void Save();
  void SetDefaults();
  void Exit();

  void Awake() override { instance.Register(this); }
  void OnDisable() override { instance.Unregister(this); }

  static void Reflect(TypeBuilder<GUITuning>& t) {
    t.Field("SLD_WheelRadius", &GUITuning::SLD_WheelRadius)
        .Field("SLD_SpringLength", &GUITuning::SLD_SpringLength)
        .Field("SLD_SpringStrength", &GUITuning::SLD_SpringStrength)
        .Field("SLD_WheelOffset", &GUITuning::SLD_WheelOffset)
        .Method("OnChange_WheelRadius", &GUITuning::OnChange_WheelRadius)
        .Method("OnChange_SpringLength", &GUITuning::OnChange_SpringLength)
        .Method("OnChange_SpringStrength", &GUITuning::OnChange_SpringStrength)
        .Method("OnChange_WheelOffset", &GUITuning::OnChange_WheelOffset)
        .Method("Save", &GUITuning::Save)
        .Method("SetDefaults", &GUITuning::SetDefaults)
        .Method("Exit", &GUITuning::Exit);
  }

 private:
  // Moves the sliders to the bound vehicle's positions.
  void ShowPositions() const;
  void ShowSavedMessage() const;
  // The bound vehicle while the controls are enabled, else nullptr.
  MechanicTuning* Bound() const;
};

}  // namespace rl
