/*
 * Checks how panel alpha and visibility reach what is drawn. The fixture nests a label under two
 * panels below a UI root. One test reads the combined alpha straight from the label, while the
 * other runs a frame and inspects the draw list the UI system builds for the camera of the "UI"
 * layer.
 */
#include <gtest/gtest.h>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/layers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_system.h"

namespace rl {
namespace {

struct PanelFixture : ::testing::Test {
  // Members initialise in declaration order, so the engine and each parent must stay above
  // whatever is created from them.
  Engine engine;
  UIRoot* root = UIRoot::Create(engine);
  GameObject* page = engine.CreateGameObject("page", &root->transform());
  UIPanel* page_panel = page->AddComponent<UIPanel>();
  GameObject* box = engine.CreateGameObject("box", &page->transform());
  UIPanel* box_panel = box->AddComponent<UIPanel>();
  GameObject* text = engine.CreateGameObject("text", &box->transform());
  UILabel* label = text->AddComponent<UILabel>();
};

TEST_F(PanelFixture, DrawnAlphaIsTheWidgetsTimesEveryPanelAbove) {
  page_panel->set_alpha(0.5f);
  box_panel->set_alpha(0.5f);
  label->set_alpha(0.8f);
  // 0.8 from the label times 0.5 from each of the two panels gives 0.2.
  EXPECT_FLOAT_EQ(label->finalAlpha(), 0.2f);
  EXPECT_FLOAT_EQ(label->alpha(), 0.8f);  // its own alpha is untouched

  box_panel->set_enabled(false);  // a disabled panel dims nothing
  // Only the page panel still counts: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(label->finalAlpha(), 0.4f);

  page_panel->set_alpha(0);
  EXPECT_FALSE(label->isVisible());
  page_panel->set_alpha(7);  // clamped
  EXPECT_FLOAT_EQ(page_panel->alpha, 1.0f);
  EXPECT_TRUE(label->isVisible());
}

TEST_F(PanelFixture, DrawListHoldsVisibleWidgetsBackToFrontWithPanelAlpha) {
  label->text = "Coins";
  page_panel->set_alpha(0.5f);
  GameObject* back = engine.CreateGameObject("back", &root->transform());
  back->transform().set_localPosition({0, 0, 10});  // farther from the camera
  back->AddComponent<UISprite>()->spriteName = "frame";
  GameObject* hidden = engine.CreateGameObject("hidden", &root->transform());
  hidden->AddComponent<UISprite>();
  hidden->SetActive(false);

  engine.Frame(0.02f);
  const UIDrawList list = engine.GetSystem<UISystem>()->BuildDrawList();
  ASSERT_EQ(list.camera, Camera::FindCameraForLayer(LayerMask::NameToLayer("UI")));
  // Two items, not three: the inactive object contributes nothing.
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].widget->gameObject(), back);
  EXPECT_EQ(list.items[1].widget, label);
  // The box panel and the label keep their default alpha here, so the page's 0.5 is all that
  // shows.
  EXPECT_FLOAT_EQ(list.items[1].color.a, 0.5f);
  // A 100 x 100 widget centred at the root's origin.
  EXPECT_FLOAT_EQ(list.items[1].corners[0].x, -50);
  EXPECT_FLOAT_EQ(list.items[1].corners[2].y, 50);
}

}  // namespace
}  // namespace rl
