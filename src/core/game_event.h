#pragma once
// Static multicast notifications between behaviours that hold no references to each other.
//
// Dispatch rules, chosen so that handlers may change the list while it is being raised:
// - handlers run synchronously, in subscription order;
// - a handler removed during a dispatch is not called later in that dispatch;
// - a handler added during a dispatch first runs on the next raise (a raise from inside a
//   handler counts as a next raise);
// - removal only marks the entry; the list is compacted when the outermost raise ends;
// - subscribing a handler that is already subscribed is logged and ignored;
// - a member handler whose object derives from Tracked is skipped and dropped once that object
//   is destroyed, so a subscriber that forgot to unsubscribe never runs on freed memory.
// Only the publisher raises: it is the event's first template argument (a static member
// `GameEvent<CarDamage, float> _OnDamage` of CarDamage) and Raise is private to it. Tests raise
// through GameEventTestAccess, which only tests/support defines. Main thread only.

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/handle.h"
#include "core/log.h"

namespace rl {

struct GameEventTestAccess;

template <class Publisher, typename... Args>
class GameEvent {
 public:
  explicit GameEvent(std::string name = "GameEvent") : name_(std::move(name)) {}
  GameEvent(const GameEvent&) = delete;
  GameEvent& operator=(const GameEvent&) = delete;

  template <class T>
  void Add(T* object, void (T::*method)(Args...)) {
    Key key = MakeKey(object, method);
    std::function<bool()> alive;
    if constexpr (std::is_base_of_v<Tracked, T>) {
      Handle<T> handle(object);
      alive = [handle] { return handle.get() != nullptr; };
    }
    AddEntry(
        key, [object, method](Args... args) { (object->*method)(args...); }, std::move(alive));
  }
  void Add(void (*function)(Args...)) { AddEntry(MakeKey(nullptr, function), function, {}); }

  template <class T>
  void Remove(T* object, void (T::*method)(Args...)) {
    RemoveEntry(MakeKey(object, method));
  }
  void Remove(void (*function)(Args...)) { RemoveEntry(MakeKey(nullptr, function)); }

  // True when at least one live handler would run.
  bool HasSubscribers() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const auto& e) { return !e->removed && (!e->alive || e->alive()); });
  }

  void Clear() {
    for (auto& e : entries_) e->removed = true;
    if (depth_ == 0) Compact();
  }

  const std::string& name() const { return name_; }

 private:
  friend Publisher;
  friend struct GameEventTestAccess;

  // With no live handler this does nothing.
  void Raise(Args... args) {
    const size_t count = entries_.size();
    ++depth_;
    for (size_t i = 0; i < count; ++i) {
      Entry& e = *entries_[i];  // entries are boxed, so growth during a handler keeps e valid
      if (Live(e)) e.call(args...);
    }
    if (--depth_ == 0) Compact();
  }

  // Identity of a handler: the object plus the bytes of the method or function pointer.
  using Key = std::pair<const void*, std::array<unsigned char, 2 * sizeof(void*)>>;
  struct Entry {
    Key key;
    std::function<void(Args...)> call;
    std::function<bool()> alive;
    bool removed = false;
  };

  // An entry whose object died is over even before a raise notices, so that a new object built
  // at the same address is a new subscriber, not a second subscription of the dead one.
  static bool Live(Entry& e) {
    if (!e.removed && e.alive && !e.alive()) e.removed = true;
    return !e.removed;
  }

  template <class P>
  static Key MakeKey(const void* object, P pointer) {
    static_assert(sizeof(P) <= 2 * sizeof(void*));
    Key key{object, {}};
    std::memcpy(key.second.data(), &pointer, sizeof(P));
    return key;
  }

  void AddEntry(const Key& key, std::function<void(Args...)> call, std::function<bool()> alive) {
    for (const auto& e : entries_) {
      if (Live(*e) && e->key == key) {
        Log::Error(name_ + ": handler subscribed twice; the second subscription is ignored");
        return;
      }
    }
    entries_.push_back(std::make_unique<Entry>(Entry{key, std::move(call), std::move(alive)}));
  }

  void RemoveEntry(const Key& key) {
    for (auto& e : entries_) {
      if (Live(*e) && e->key == key) {
        e->removed = true;
        break;
      }
    }
    if (depth_ == 0) Compact();
  }

  void Compact() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->removed; }),
        entries_.end());
  }

  std::string name_;
  std::vector<std::unique_ptr<Entry>> entries_;
  int depth_ = 0;
};

}  // namespace rl
