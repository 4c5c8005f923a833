/*
 * Composes the progress text once from the level count and the database, so a level opened while
 * the page stays up does not change it.
 */
#include "levels/gui_challenge_view.h"

#include <string>

#include "garage/game_db.h"
#include "levels/scene_loader.h"
#include "platform/engine/game_object.h"
#include "platform/ui/ui_label.h"

namespace rl {

void GUIChallengeView::Start() {
  UILabel* label = GetComponent<UILabel>();
  if (!label) return;
  GameDB* db = GameDB::instance.get();
  const int highest = db ? db->_GetMaxLevel_V2() : 1;
  label->text = std::to_string(SceneLoader::MaxLevel) + "/" + std::to_string(highest);
}

}  // namespace rl
