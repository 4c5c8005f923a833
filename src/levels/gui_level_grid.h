#pragma once
// The challenge page's list of levels: one GUILevelButton per level, copied from a template at
// Awake and laid out in pages of columns x rows, one page shown at a time. The page first shown
// is the one holding the highest open level, so a returning player lands next to where they
// stopped. NextPage and PrevPage step through the pages (bound to the page's arrow buttons) and
// pageLabel shows which levels the page holds ("51-100").
//
// Each copy is made below an inactive holder, given its level number, and only then woken, so
// its own Awake already sees the number it shows.

#include <string>
#include <vector>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class GUILevelGrid : public Behaviour {
 public:
  RL_COMPONENT(GUILevelGrid)

  std::string buttonTemplate = "UI/LevelButton";  // a template with a GUILevelButton on its root
  int columns = 10;
  int rows = 5;
  Vector2 spacing{112, 72};  // UI units between button centres
  Handle<UILabel> pageLabel;

  int page() const { return page_; }
  int pageCount() const;

  void Awake() override;
  void Start() override;
  void NextPage();
  void PrevPage();

  static void Reflect(TypeBuilder<GUILevelGrid>& t) {
    t.Field("buttonTemplate", &GUILevelGrid::buttonTemplate)
        .Field("columns", &GUILevelGrid::columns)
        .Field("rows", &GUILevelGrid::rows)
        .Field("spacing", &GUILevelGrid::spacing, "UI units")
        .Field("pageLabel", &GUILevelGrid::pageLabel)
        .Method("NextPage", &GUILevelGrid::NextPage)
        .Method("PrevPage", &GUILevelGrid::PrevPage);
  }

 private:
  int PerPage() const { return columns * rows; }
  void ShowPage(int page);

  std::vector<Handle<GameObject>> pages_;
  int page_ = 0;
};

}  // namespace rl
