#pragma once
// The class-level "instance" field of the few behaviours that others reach directly
// (GameDB.instance and friends). It holds a handle, so a destroyed instance reads as empty.
//
//   class GameDB : public Behaviour {
//    public:
//     static inline Instance<GameDB> instance;
//     void Awake() override { instance.Register(this); }
//   };

#include "core/handle.h"

namespace rl {

template <class T>
class Instance {
 public:
  void Register(T* object) { handle_ = Handle<T>(object); }
  // Clears the field only if it still names this object, so a later copy keeps its claim.
  void Unregister(T* object) {
    if (handle_.get() == object) handle_.reset();
  }
  T* get() const { return handle_.get(); }
  T* operator->() const { return handle_.get(); }
  explicit operator bool() const { return handle_.get() != nullptr; }
  bool operator==(const T* p) const { return handle_.get() == p; }

 private:
  Handle<T> handle_;
};

}  // namespace rl
