/*
 * Switches between the camera rigs of a scene by index. Loading restores the stored index and
 * brings it into range, while each button event steps it, shows the new rig and stores the result.
 * Both paths end in ShowActiveRig, which indexes camList without a check, so camIndex has to be in
 * range before the call.
 */
#include "cameras/cam_selecter.h"

#include "cameras/cam_select_button.h"
#include "garage/preference_keys.h"
#include "platform/engine/layers.h"

namespace rl {

std::vector<Camera*> CamSelecter::GetScaneCams() const {
  std::vector<Camera*> cams;
  cams.reserve(camList.size());
  for (const Handle<GameObject>& rig : camList) {
    Camera* cam = nullptr;
    // A dead or childless rig still pushes a null, so entry i here matches camList[i].
    if (GameObject* r = rig.get(); r && r->transform().childCount() > 0)
      cam = r->transform().GetChild(0)->gameObject()->GetComponent<Camera>();
    cams.push_back(cam);
  }
  return cams;
}

void CamSelecter::InitURP() {
  Camera* ui = Camera::FindCameraForLayer(LayerMask::NameToLayer("UI"));
  // A rig camera that also sees the UI layer could be found here; it must stay a base camera.
  const std::vector<Camera*> cams = GetScaneCams();
  for (Camera* cam : cams)
    if (cam == ui) ui = nullptr;
  if (ui) ui->renderType = CameraRenderType::kOverlay;
  for (Camera* cam : cams) {
    if (!cam) continue;
    cam->renderType = CameraRenderType::kBase;
    // Cleared first, so that a repeated call does not stack the UI camera twice.
    cam->cameraStack.clear();
    if (ui) cam->cameraStack.emplace_back(ui);
  }
}

void CamSelecter::Awake() {
  InitURP();
  camIndex = PreferenceKeys::CAM.Get();
  CamSelectButton::_ChangeCam.Add(this, &CamSelecter::CamSelectButton__ChangeCam);
}

void CamSelecter::OnDestroy() {
  CamSelectButton::_ChangeCam.Remove(this, &CamSelecter::CamSelectButton__ChangeCam);
}

void CamSelecter::Start() {
  if (GameObject* label = GameObject::Find(kLabelObject)) camName = label->GetComponent<UILabel>();
  const int count = static_cast<int>(camList.size());
  if (camIndex < 0 || camIndex >= count) camIndex = 0;
  ShowActiveRig();
}

void CamSelecter::NextCam() {
  const int count = static_cast<int>(camList.size());
  if (count == 0) return;
  // With three rigs, index 2 gives 3 >= 3 and wraps to 0.
  camIndex = camIndex + 1 >= count || camIndex < 0 ? 0 : camIndex + 1;
  ShowActiveRig();
  PreferenceKeys::CAM.Set(camIndex);
}

void CamSelecter::ShowActiveRig() {
  if (camList.empty()) return;
  // Switching everything off before the one rig goes on means a rig listed twice still ends up
  // active.
  for (const Handle<GameObject>& rig : camList)
    if (GameObject* r = rig.get()) r->SetActive(false);
  GameObject* active = camList[static_cast<size_t>(camIndex)].get();
  if (!active) return;
  active->SetActive(true);
  if (UILabel* label = camName.get()) label->text = active->name();
}

}  // namespace rl
