/*
 * Builds the level pages once and afterwards only switches between them. Awake fills pages_ with a
 * holder and buttons per page, Start picks the opening page, and every change of page goes through
 * ShowPage, which keeps page_, the active holder and the label in step. Awake has to run before
 * Start, because it raises columns and rows to at least 1 and Start divides by their product.
 */
#include "levels/gui_level_grid.h"

#include <algorithm>

#include "core/log.h"
#include "garage/game_db.h"
#include "levels/gui_level_button.h"
#include "levels/scene_loader.h"
#include "platform/engine/engine.h"

namespace rl {

int GUILevelGrid::pageCount() const {
  // Rounds up so that a part-filled last page counts: 120 levels at 50 a page give 169 / 50 = 3.
  return PerPage() > 0 ? (SceneLoader::MaxLevel + PerPage() - 1) / PerPage() : 0;
}

void GUILevelGrid::Awake() {
  if (columns < 1 || rows < 1) {
    Log::Warning("GUILevelGrid on " + gameObject()->Path() + " needs at least one column and row");
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
  }
  Engine* engine = gameObject()->engine();
  for (int p = 0; p < pageCount(); ++p) {
    GameObject* holder = engine->CreateGameObject("Page" + std::to_string(p + 1), &transform());
    holder->set_layer(gameObject()->layer());
    holder->SetActive(false);
    pages_.emplace_back(holder);
    for (int i = 0; i < PerPage(); ++i) {
      const int level = p * PerPage() + i + 1;
      if (level > SceneLoader::MaxLevel) break;
      GameObject* copy = engine->Instantiate(buttonTemplate, &holder->transform());
      if (!copy) return;  // the template is missing; Instantiate said so
      GUILevelButton* button = copy->GetComponent<GUILevelButton>();
      if (!button) {
        Log::Warning("GUILevelGrid: template '" + buttonTemplate + "' has no GUILevelButton");
        GameObject::Destroy(copy);
        return;
      }
      copy->set_name("Level" + std::to_string(level));
      button->levelNo = level;
      const int column = i % columns, row = i / columns;
      // Centres the block on the holder: 10 columns 112 apart run from -504 to 504, and 5 rows 72
      // apart from 144 at the top down to -144.
      copy->transform().set_localPosition(
          {(column - (columns - 1) * 0.5f) * spacing.x, ((rows - 1) * 0.5f - row) * spacing.y, 0});
    }
  }
}

void GUILevelGrid::Start() {
  const GameDB* db = GameDB::instance.get();
  // The clamp keeps the page index valid. At 50 a page, level 50 gives 49 / 50 = page 0 and level
  // 51 page 1.
  const int highest = std::clamp(db ? db->CurrentMaxLevel : 1, 1, SceneLoader::MaxLevel);
  ShowPage((highest - 1) / PerPage());
}

void GUILevelGrid::NextPage() {
  ShowPage(std::min(page_ + 1, pageCount() - 1));
}

void GUILevelGrid::PrevPage() {
  ShowPage(std::max(page_ - 1, 0));
}

void GUILevelGrid::ShowPage(int page) {
  if (pages_.empty()) return;
  // Clamped against pages_ itself, which is shorter than pageCount() when Awake stopped early.
  page_ = std::clamp(page, 0, static_cast<int>(pages_.size()) - 1);
  for (size_t p = 0; p < pages_.size(); ++p)
    if (GameObject* holder = pages_[p].get()) holder->SetActive(static_cast<int>(p) == page_);
  if (UILabel* label = pageLabel.get()) {
    const int first = page_ * PerPage() + 1;
    const int last = std::min(first + PerPage() - 1, SceneLoader::MaxLevel);
    label->text = std::to_string(first) + "-" + std::to_string(last);
  }
}

}  // namespace rl
