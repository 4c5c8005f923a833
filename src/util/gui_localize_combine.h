#pragma once
// A label made of two localised texts: when its object is created, the UILabel on the same
// object shows the text of KEY_1, a space, and the text of KEY_2, each in the player's language.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUILocalizeCombine : public Behaviour {
 public:
  RL_COMPONENT(GUILocalizeCombine)

  std::string KEY_1;
  std::string KEY_2;

  void Awake() override;

  static void Reflect(TypeBuilder<GUILocalizeCombine>& t) {
    t.Field("KEY_1", &GUILocalizeCombine::KEY_1).Field("KEY_2", &GUILocalizeCombine::KEY_2);
  }
};

}  // namespace rl
