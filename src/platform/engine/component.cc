/*
 * Forwards identity queries to the owning GameObject, and enable changes and delayed calls to the
 * engine that object belongs to. The identity getters dereference the owner directly, so they need
 * an attached component. The enabling and invocation methods check the owner and its engine first,
 * and without them no engine call is made.
 */
#include "platform/engine/component.h"

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

Transform& Component::transform() const {
  return game_object_->transform();
}
const std::string& Component::name() const {
  return game_object_->name();
}
const std::string& Component::tag() const {
  return game_object_->tag();
}
bool Component::CompareTag(std::string_view tag) const {
  return game_object_->CompareTag(tag);
}

std::string_view Component::TypeName() const {
  return type_ ? std::string_view(type_->name) : std::string_view("Component");
}

// The flag is stored before the engine is told, because Engine::Sync reads it to choose between
// OnEnable and OnDisable. Setting the current value again returns early without a callback.
void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (game_object_ && game_object_->engine()) game_object_->engine()->OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroying_ && game_object_ && game_object_->activeInHierarchy();
}

void Component::Invoke(std::string_view method, float delay_seconds) {
  InvokeRepeating(method, delay_seconds, 0);
}

void Component::InvokeRepeating(std::string_view method, float delay_seconds,
                                float period_seconds) {
  Engine* engine = game_object_ ? game_object_->engine() : nullptr;
  if (!engine) return;
  // The due time is absolute game time: at time 12 a delay of 3 gives 15. Invoke arrives here with
  // period 0.
  engine->scheduler().Schedule(this, method, engine->time().time + delay_seconds, period_seconds);
}

void Component::CancelInvoke() {
  if (Engine* e = game_object_ ? game_object_->engine() : nullptr) e->scheduler().Cancel(this);
}

void Component::CancelInvoke(std::string_view method) {
  if (Engine* e = game_object_ ? game_object_->engine() : nullptr)
    e->scheduler().Cancel(this, method);
}

bool Component::IsInvoking(std::string_view method) const {
  Engine* e = game_object_ ? game_object_->engine() : nullptr;
  return e && e->scheduler().IsPending(this, method);
}

}  // namespace rl
