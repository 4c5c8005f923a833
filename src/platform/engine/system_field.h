#pragma once
// Class-level fields whose value lives in a system of the current engine.
//
// Some game state reads best as a static field of the class that uses it
// (`SceneLoader::_levelNo = 7`, `if (GameDB::instance) ...`), yet must belong to one engine so
// that a fresh engine starts a fresh game. These proxies keep the field syntax and forward every
// read and write to `System::Of(*Engine::Current())`, which makes the system on first use.
//
//   struct RunState : EngineSystem { int level = 0; static RunState& Of(Engine&); };
//   class SceneLoader { static inline SystemField<RunState, int, &RunState::level> _levelNo; };
//
// Without an engine a read gives the value a fresh system starts with and a write is dropped
// with an error line: there is no game to change. Main thread only.

#include <string>

#include "core/handle.h"
#include "core/log.h"
#include "platform/engine/engine.h"

namespace rl {

namespace system_field {

// The current engine's system, made on first use; nullptr without an engine.
template <class System>
System* Live() {
  Engine* engine = Engine::Current();
  return engine ? &System::Of(*engine) : nullptr;
}

template <class System>
const System& Defaults() {
  static const System defaults{};
  return defaults;
}

}  // namespace system_field

template <class System, class T, T System::*Member>
class SystemField {
 public:
  const T& get() const {
    const System* system = system_field::Live<System>();
    return (system ? *system : system_field::Defaults<System>()).*Member;
  }
  operator const T&() const { return get(); }  // NOLINT(google-explicit-constructor)

  SystemField& operator=(T value) {
    if (System* system = system_field::Live<System>()) {
      system->*Member = std::move(value);
    } else {
      Log::Error("no engine: a run-state field was written outside a game");
    }
    return *this;
  }
  SystemField& operator=(const SystemField& other) { return *this = T(other.get()); }

  template <class U>
  friend bool operator==(const SystemField& field, const U& value) {
    return field.get() == value;
  }
};

// The `instance` field of a behaviour that others reach directly, kept as a handle in a system
// (so a destroyed instance reads as empty, as with Instance<T>).
template <class System, class T, Handle<T> System::*Member>
class SystemInstance {
 public:
  void Register(T* object) {
    if (System* system = system_field::Live<System>()) system->*Member = Handle<T>(object);
  }
  // Clears the field only if it still names this object, so a later copy keeps its claim.
  void Unregister(T* object) {
    System* system = system_field::Live<System>();
    if (system && (system->*Member).get() == object) (system->*Member).reset();
  }
  T* get() const {
    const System* system = system_field::Live<System>();
    return system ? (system->*Member).get() : nullptr;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* p) const { return get() == p; }
};

}  // namespace rl
