/*
 * Checks weak references to objects derived from Tracked: a Handle yields its target while that
 * lives and null afterwards, and an Instance does the same for one registered object. Both rest on
 * an id made of a slot index and a generation, where a reused slot gets a new generation. The
 * tests control lifetimes with inner scopes and std::optional, then look at what the older handles
 * and ids still resolve to.
 */
#include "core/handle.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/singleton.h"

namespace rl {
namespace {

struct Thing : Tracked {
  int value = 0;
};
struct SpecialThing : Thing {};

TEST(Handle, ReadsTheTargetUntilItIsDestroyedThenEmpty) {
  Handle<Thing> handle;
  EXPECT_FALSE(handle);
  EXPECT_FALSE(handle.was_set());
  {
    Thing thing;
    thing.value = 7;
    handle = &thing;
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->value, 7);
    EXPECT_EQ(handle.get(), &thing);
  }
  EXPECT_FALSE(handle);
  EXPECT_EQ(handle.get(), nullptr);
  // Death of the target and never having had one stay distinguishable: get() is null in both
  // cases, but was_set() turns false again only through reset().
  EXPECT_TRUE(handle.was_set());
  handle.reset();
  EXPECT_FALSE(handle.was_set());
}

TEST(Handle, AReusedSlotDoesNotRevivePreviousHandles) {
  std::optional<Thing> first(std::in_place);
  // Copied out now, because the object cannot be asked for its id once it is destroyed.
  const TrackedId old_id = first->tracked_id();
  const Handle<Thing> stale(&*first);
  first.reset();
  // The freed slot is handed out next, at the same address: only the generation tells them apart.
  std::optional<Thing> second(std::in_place);
  EXPECT_EQ(second->tracked_id().index, old_id.index);
  EXPECT_NE(second->tracked_id().generation, old_id.generation);
  EXPECT_EQ(stale.get(), nullptr);
  EXPECT_EQ(Handle<Thing>(&*second).get(), &*second);
  EXPECT_FALSE(stale == Handle<Thing>(&*second));
}

TEST(Handle, CopiesAreDistinctObjectsWithTheirOwnSlots) {
  // Counts are compared with this baseline, since other tracked objects may be alive in the
  // process.
  const int live = Tracked::LiveCount();
  Thing a;
  Thing b(a);
  EXPECT_EQ(Tracked::LiveCount(), live + 2);
  EXPECT_NE(a.tracked_id(), b.tracked_id());
  const TrackedId b_id = b.tracked_id();
  b = a;  // assignment copies state, never identity
  EXPECT_EQ(b.tracked_id(), b_id);
  EXPECT_EQ(Tracked::Resolve(b_id), &b);
}

TEST(Handle, ConvertsFromDerivedAndComparesByIdentity) {
  SpecialThing special;
  const Handle<SpecialThing> derived(&special);
  const Handle<Thing> base = derived;
  EXPECT_EQ(base.get(), &special);
  EXPECT_TRUE(base == static_cast<Thing*>(&special));
  EXPECT_EQ(Handle<Thing>(nullptr).get(), nullptr);
  Thing other;
  EXPECT_FALSE(base == Handle<Thing>(&other));
}

TEST(Handle, ResolveRefusesIdsThatNeverNamedAnObject) {
  EXPECT_EQ(Tracked::Resolve({}), nullptr);
  // An index far outside the slots in use must be turned down before it is used for a lookup.
  EXPECT_EQ(Tracked::Resolve({0xfffffff0u, 1}), nullptr);
  Thing thing;
  const TrackedId id = thing.tracked_id();
  EXPECT_EQ(TrackedId::FromPacked(id.Packed()), id);
  // The slot is occupied, but the generation is one ahead of its occupant, so the index alone must
  // not be enough.
  EXPECT_EQ(Tracked::Resolve({id.index, id.generation + 1}), nullptr);
}

struct Service : Tracked {};

TEST(Instance, HoldsTheRegisteredObjectAndForgetsItWhenItDies) {
  Instance<Service> instance;
  EXPECT_FALSE(instance);
  std::optional<Service> first(std::in_place);
  instance.Register(&*first);
  EXPECT_TRUE(instance == &*first);
  {
    // A later copy that unregisters does not clear the claim of the one registered.
    Service second;
    instance.Unregister(&second);
    EXPECT_TRUE(instance == &*first);
  }
  first.reset();
  EXPECT_FALSE(instance);
  EXPECT_EQ(instance.get(), nullptr);
}

}  // namespace
}  // namespace rl
