/*
 * Labels a level scene with its name, stripped of the configured filter text.
 */
#include "levels/gui_level_no_view.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/ui_label.h"

namespace rl {

std::string GUILevelNoView::StripAll(std::string name, const std::string& filter) {
  // An empty filter would match at every position and erase nothing, so the loop below would never
  // end.
  if (filter.empty()) return name;
  for (size_t at = name.find(filter); at != std::string::npos; at = name.find(filter, at))
    name.erase(at, filter.size());
  return name;
}

void GUILevelNoView::Start() {
  UILabel* label = GetComponent<UILabel>();
  if (!label) return;
  label->text = "LEVEL " + StripAll(SceneManager::GetActiveScene().name, filter);
}

}  // namespace rl
