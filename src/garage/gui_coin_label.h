#pragma once
// Shows the coin balance on the label it sits on: at start from the "DATABASE" object's GameDB,
// then every time GameDB announces a new balance (_OnRefreshCoin). It subscribes once, when
// first enabled, and stays subscribed until destroyed, so a hidden page's label is current when
// it shows again.
//
// Format writes coins and prices as the menus show them: thousands grouped with the separator of
// the player's language (locale key "GROUP_SEPARATOR"), no decimals, nothing at all for 0.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUICoinLabel : public Behaviour {
 public:
  RL_COMPONENT(GUICoinLabel)

  static std::string Format(int coins);

  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  void CoinDB__OnRefreshCoin(int Coin);

  static void Reflect(TypeBuilder<GUICoinLabel>&) {}

 private:
  bool subscribed_ = false;
};

}  // namespace rl
