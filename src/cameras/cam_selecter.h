#pragma once
// The camera-rig switch of a driving scene (one per scene). camList holds the scene's rigs in
// cycle order; the first child of each rig carries that rig's Camera. Exactly one rig is active
// once the selector has started, and the label on "cam_name" shows its object name.
//
// The active index is kept in the preference "CAM" (shared by every driving scene), so a level
// opens on the rig the player last chose. A stored index that the current scene does not have
// (scenes hold different numbers of rigs) opens on the first rig.
//
// Awake: InitURP, read "CAM", subscribe to CamSelectButton._ChangeCam (kept until destroyed,
// not dropped on disable, so a hidden selector still follows the button).
// Start: find the label, deactivate every rig, activate the chosen one, show its name. Start
// does not write "CAM"; only NextCam does.

#include <string>
#include <vector>

#include "core/handle.h"
#include "platform/engine/camera.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class CamSelecter : public Behaviour {
 public:
  RL_COMPONENT(CamSelecter)

  static constexpr const char* kLabelObject = "cam_name";

  std::vector<Handle<GameObject>> camList;  // the rigs, in cycle order; set in the scene
  Handle<UILabel> camName;                  // the label on "cam_name", found at Start
  int camIndex = 0;                         // index into camList of the active rig

  // Activates the next rig (wrapping to the first), shows its name and stores the index.
  void NextCam();
  void CamSelectButton__ChangeCam() { NextCam(); }
  // The Camera on the first child of each rig, in camList order; nullptr for a rig without one.
  std::vector<Camera*> GetScaneCams() const;
  // Render layering: the UI camera (the one that draws layer "UI") becomes an overlay, and every
  // rig camera a base camera whose stack holds just that UI camera, so whichever rig is active
  // draws the scene and the interface comes on top. Without a UI camera the rig cameras are
  // still made base cameras with an empty stack.
  void InitURP();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<CamSelecter>& t) {
    t.Field("camList", &CamSelecter::camList)
        .Field("camIndex", &CamSelecter::camIndex)
        .Method("NextCam", &CamSelecter::NextCam)
        .Method("InitURP", &CamSelecter::InitURP);
  }

 private:
  // Deactivates every rig in list order, then activates the one at camIndex and shows its name.
  void ShowActiveRig();
};

}  // namespace rl
