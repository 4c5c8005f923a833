#pragma once
// A level scene's number on its own UILabel, written once at Start: "LEVEL " + the active
// scene's name with every occurrence of filter removed (filter "T1_", scene "T1_07": "LEVEL 07").
// An empty filter removes nothing.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUILevelNoView : public Behaviour {
 public:
  RL_COMPONENT(GUILevelNoView)

  std::string filter;  // the part of the scene name to drop, set in the scene

  void Start() override;

  // name with every occurrence of filter removed, scanning left to right.
  static std::string StripAll(std::string name, const std::string& filter);

  static void Reflect(TypeBuilder<GUILevelNoView>& t) {
    t.Field("filter", &GUILevelNoView::filter);
  }
};

}  // namespace rl
