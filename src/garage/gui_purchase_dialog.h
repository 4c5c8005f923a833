#pragma once
// The one confirmation dialog every coin purchase goes through. It shows a price and answers
// with _OnReturnDialog; it knows nothing of what is bought. A buy control subscribes its
// GUIPurchaseDialog__OnReturnDialog right before ShowWindow and unsubscribes first thing in it,
// so only the control that asked hears the answer.
//
// The window is modal: its content puts a full-screen shade in front of the menu, and isOpen()
// lets a buy control refuse a second request while an answer is pending. Escape (the back key,
// a pad's B) answers Cancel.

#include "core/game_event.h"
#include "core/handle.h"
#include "core/singleton.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

enum class DialogReturn { Cancel = 0, Confirm = 1 };

class GUIPurchaseDialog : public Behaviour {
 public:
  RL_COMPONENT(GUIPurchaseDialog)

  static inline GameEvent<GUIPurchaseDialog, DialogReturn> _OnReturnDialog{
      "GUIPurchaseDialog._OnReturnDialog"};
  static inline Instance<GUIPurchaseDialog> instance;  // the dialog made last

  Handle<GameObject> dialogWindow;
  Handle<UILabel> priceLB;

  void Awake() override { instance.Register(this); }
  void OnDestroy() override { instance.Unregister(this); }
  void LateUpdate() override;  // the back key answers Cancel, read after every Update

  void ShowWindow(int price);
  void ClickConfirm();
  void ClickCancel();
  bool isOpen() const;
  // True while the dialog made last has its window up.
  static bool AnyOpen() { return instance && instance->isOpen(); }

  static void Reflect(TypeBuilder<GUIPurchaseDialog>& t) {
    t.Field("dialogWindow", &GUIPurchaseDialog::dialogWindow)
        .Field("priceLB", &GUIPurchaseDialog::priceLB)
        .Method("ClickConfirm", &GUIPurchaseDialog::ClickConfirm)
        .Method("ClickCancel", &GUIPurchaseDialog::ClickCancel);
  }

 private:
  void Answer(DialogReturn returned);
};

}  // namespace rl
