/*
 * Converts platform and object pairs between JSON and memory, and applies the finished list once
 * in Awake. Read stops at the first wrong type or unknown key and leaves a message in *e; Write
 * emits the same two keys that Read accepts.
 */
#include "util/platform_togle.h"

#include <string>

namespace rl {

bool FieldCodec<PlatformOnOff>::Read(const Json& j, PlatformOnOff& v, LoadContext& ctx,
                                     std::string* e) {
  if (!j.is_object()) return *e = "expected platform pair object, got " + JsonKind(j), false;
  // Starting from defaults makes a missing key mean desktop or an unset handle, not whatever v
  // held before.
  v = PlatformOnOff{};
  for (const auto& [key, value] : j.items()) {
    if (key == "platform") {
      if (!value.is_string() || !ParseRuntimePlatform(value.get<std::string>(), &v.platform))
        return *e = "platform: expected \"desktop\", \"android\" or \"ios\"", false;
    } else if (key == "targetObj") {
      if (!FieldCodec<Handle<GameObject>>::Read(value, v.targetObj, ctx, e))
        return *e = key + ": " + *e, false;
    } else {
      return *e = "unknown platform pair field '" + key + "'", false;
    }
  }
  return true;
}

Json FieldCodec<PlatformOnOff>::Write(const PlatformOnOff& v, SaveContext& ctx) {
  return Json{{"platform", std::string(RuntimePlatformName(v.platform))},
              {"targetObj", FieldCodec<Handle<GameObject>>::Write(v.targetObj, ctx)}};
}

void PlatformTogle::Awake() {
  // Hiding comes first as a pass of its own: in a single pass, a later pair for another platform
  // would hide an object that an earlier matching pair had just shown.
  for (const PlatformOnOff& pair : onOffList)
    if (GameObject* o = pair.targetObj.get()) o->SetActive(false);
  const RuntimePlatform running = Application::platform();
  for (const PlatformOnOff& pair : onOffList)
    if (GameObject* o = pair.targetObj.get(); o && pair.platform == running) o->SetActive(true);
}

}  // namespace rl
