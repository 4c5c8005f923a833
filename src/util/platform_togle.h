#pragma once
// Objects shown only on some platforms ("togle": toggle). When its object is created, every
// listed object is switched off, in list order, and then every one listed for the running
// platform is switched on again: an object listed for several platforms shows on each of them.
// Scenes use it to show the phone's touch controls only on a device and the keyboard hints only
// on the desktop, from the very first frame.
//
//   {"type": "PlatformTogle", "onOffList": [{"platform": "android", "targetObj": "UI/Touch"},
//                                          {"platform": "desktop", "targetObj": "UI/Keys"}]}
// Platforms: "desktop", "android", "ios". Main thread only.

#include <vector>

#include "core/handle.h"
#include "platform/engine/application.h"
#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

struct PlatformOnOff {
  RuntimePlatform platform = RuntimePlatform::kDesktop;
  Handle<GameObject> targetObj;
};

template <>
struct FieldCodec<PlatformOnOff> {
  static std::string TypeName() { return "platform pair"; }
  static bool Read(const Json& j, PlatformOnOff& v, LoadContext& ctx, std::string* e);
  static Json Write(const PlatformOnOff& v, SaveContext& ctx);
};

class PlatformTogle : public Behaviour {
 public:
  RL_COMPONENT(PlatformTogle)

  std::vector<PlatformOnOff> onOffList;

  void Awake() override;

  static void Reflect(TypeBuilder<PlatformTogle>& t) {
    t.Field("onOffList", &PlatformTogle::onOffList);
  }
};

}  // namespace rl
