#pragma once
// A board's best runs on the racecourse's finish panel: the fastest score of the current day, of
// the week and of all time from the game-services kit's store, each after its localised caption
// ("Best today 74 s"). Scores are the racecourse's tenths of seconds (seconds x 10), shown as
// whole seconds; a period without a score reads "-". The labels are rewritten only when a value
// changes, so a score sent from the same panel shows in the next frame the kit has stored it.
// Without a kit every period reads "-". Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class LeaderboardBestView : public Behaviour {
 public:
  RL_COMPONENT(LeaderboardBestView)

  std::string board;  // leaderboard id ("LD_Forest_Map_01")
  Handle<UILabel> todayLB, weekLB, allTimeLB;

  // "74 s" (RACE_SECONDS) for a score of 740; "-" for none.
  static std::string Format(std::optional<int64_t> score);

  void Update() override;

  static void Reflect(TypeBuilder<LeaderboardBestView>& t) {
    t.Field("board", &LeaderboardBestView::board)
        .Field("todayLB", &LeaderboardBestView::todayLB)
        .Field("weekLB", &LeaderboardBestView::weekLB)
        .Field("allTimeLB", &LeaderboardBestView::allTimeLB);
  }

 private:
  std::array<std::optional<std::optional<int64_t>>, 3> shown_;  // outer empty: never drawn
};

}  // namespace rl
