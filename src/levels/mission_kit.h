#pragma once
// The record that ties one cargo mission together: it sits on the trailer (Dorse), on each of
// its cargo items (LoadItem) and on its goal zone, all with the same missionID. The trailer's
// successCoin is what the mission pays. Both values are scene content.

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class MissionKit : public Component {
 public:
  RL_COMPONENT(MissionKit)

  int successCoin = 0;  // coins paid when the mission succeeds (read from the trailer's kit)
  int missionID = 0;    // the trailer, its cargo and its goal share it

  static void Reflect(TypeBuilder<MissionKit>& t) {
    t.Field("successCoin", &MissionKit::successCoin, "coins")
        .Field("missionID", &MissionKit::missionID);
  }
};

}  // namespace rl
