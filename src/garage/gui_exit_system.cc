#include "garage/gui_exit_system.h"

#include "garage/gui_back_key.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "util/back_detect.h"

namespace rl {

void GUIExitSystem::Awake() {
  if (GameObject* exit = exitButtonObj.get()) exit->SetActive(false);
}

void GUIExitSystem::Update() {
  const GameObject* confirm = PageConfirmPopup.get();
  if (confirm && confirm->activeInHierarchy()) return;
  if (!Input::GetKeyDown(KeyCode::kEscape)) return;
  // The key has one taker: a panel open over the main page (the cloud panel, a leaderboard, the
  // rating question) takes it with its own back button, and the quit question stays shut.
  const Engine* engine = gameObject()->engine();
  for (const GUIBackKey* back : engine->FindObjectsOfType<GUIBackKey>())
    if (back->enabled()) return;
  for (const BackDetect* back : engine->FindObjectsOfType<BackDetect>())
    if (back->TakesBackKey()) return;
  const UIPanel* menu = mainPanel.get();
  if (menu && menu->alpha == 1.0f) OpenPopup();
}

void GUIExitSystem::OpenPopup() {
  if (GameObject* popup = popupPanel.get()) popup->SetActive(true);
}

void GUIExitSystem::ClickYes() {
  Application::Quit();
}

void GUIExitSystem::ClickNo() {
  if (GameObject* popup = popupPanel.get()) popup->SetActive(false);
}

}  // namespace rl
