/*
 * Drives a mission's success, error and result panels. The first two share one fade routine; the
 * result panel takes four finished numbers and, on a click, hides itself before asking SceneLoader
 * to leave or reload. Unset panel and label handles are skipped.
 */
#include "levels/gui_panel_mission.h"

#include <string>

#include "levels/scene_loader.h"
#include "platform/ui/tween_alpha.h"

namespace rl {
namespace {

// Shows the panel and plays its fade from the start.
void Fade(const Handle<GameObject>& panel) {
  GameObject* o = panel.get();
  if (!o) return;
  o->SetActive(true);
  if (TweenAlpha* fade = o->GetComponent<TweenAlpha>()) {
    // Rewinding first lets a panel that is opened again, even in mid-fade, play the whole fade.
    fade->ResetToBeginning();
    fade->PlayForward();
  }
}

void SetText(const Handle<UILabel>& label, int value) {
  if (UILabel* l = label.get()) l->text = std::to_string(value);
}

}  // namespace

// A null kit still opens the panel and shows "+0".
void GUIPanel_MissionSuccess::OpenPanel(const MissionKit* mKit) {
  Fade(panel);
  if (UILabel* label = addCoinLabel.get())
    label->text = "+" + std::to_string(mKit ? mKit->successCoin : 0);
}

void GUIPanel_MissionSuccess::Close() {
  if (GameObject* o = panel.get()) o->SetActive(false);
}

void GUIPanel_MissionError::OpenPanel() {
  Fade(panel);
}

void GUIPanel_MissionError::Close() {
  if (GameObject* o = panel.get()) o->SetActive(false);
}

void GUIPanel_MissionResult::EndMission(int total, int success, int error, int bonus) {
  SetText(lbTotal, total);
  SetText(lbError, error);
  SetText(lbSuccess, success);
  SetText(lbBonus, bonus);
}

void GUIPanel_MissionResult::ClickHome() {
  gameObject()->SetActive(false);
  SceneLoader::GoMain();
}

void GUIPanel_MissionResult::ClickRestart() {
  gameObject()->SetActive(false);
  SceneLoader::RestartLevel();
}

}  // namespace rl
