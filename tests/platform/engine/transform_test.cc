#include "platform/engine/transform.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace rl {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TransformTest : public ::testing::Test {
 protected:
  Engine engine{EngineSettings{}};
  Transform& root = engine.CreateGameObject("Root")->transform();
  Transform& arm = engine.CreateGameObject("Arm", &root)->transform();
  Transform& hand = engine.CreateGameObject("Hand", &arm)->transform();
};

TEST_F(TransformTest, WorldPoseFollowsEveryAncestorChangedAfterARead) {
  arm.set_localPosition({0, 0, 2});
  hand.set_localPosition({1, 0, 0});
  ExpectNear(hand.position(), {1, 0, 2});  // fills the cache of all three

  // Each change higher up must reach the grandchild's already computed pose.
  root.set_localPosition({10, 0, 0});
  ExpectNear(hand.position(), {11, 0, 2});
  root.set_localRotation(Quaternion::Euler({0, 90, 0}));  // +Z turns to +X, +X to -Z
  ExpectNear(hand.position(), {12, 0, -1});
  ExpectNear(hand.forward(), {1, 0, 0});
  arm.Rotate({0, -90, 0});
  ExpectNear(hand.forward(), {0, 0, 1});
  ExpectNear(hand.position(), {13, 0, 0});
  root.set_localScale({2, 2, 2});
  ExpectNear(hand.position(), {16, 0, 0});
  ExpectNear(hand.lossyScale(), {2, 2, 2});

  // Writing a world value of a child leaves the parent as it was.
  hand.set_position({0, 5, 0});
  ExpectNear(hand.position(), {0, 5, 0});
  ExpectNear(arm.position(), {14, 0, 0});
}

// Counts what a watched transform reports.
struct CountingWatcher final : TransformWatcher {
  TransformWatch watch;  // its place on the one transform it watches
  int edits = 0;
  std::vector<const Transform*> gone;
  void TransformEdited() override { ++edits; }
  void TransformGone(const Transform& t) override { gone.push_back(&t); }
};

TEST_F(TransformTest, WatchersHearEveryEditOfTheirTransformAndItsEnd) {
  CountingWatcher watcher, other;
  arm.AddWatcher(watcher.watch, &watcher);
  hand.AddWatcher(other.watch, &other);
  arm.set_localPosition({1, 0, 0});
  arm.set_localRotation(Quaternion::Euler({0, 30, 0}));
  arm.set_localScale({2, 2, 2});
  arm.set_position({0, 1, 0});
  arm.set_rotation(Quaternion::Identity());
  arm.LookAt({0, 1, 5});
  arm.set_localPosition(arm.localPosition());  // set to what it was: still an edit
  EXPECT_EQ(watcher.edits, 7);
  // An ancestor's edit is its own (watchers of a chain watch each link); a child's is too.
  root.set_localPosition({5, 0, 0});
  hand.set_localPosition({0, 0, 1});
  EXPECT_EQ(watcher.edits, 7);
  EXPECT_EQ(other.edits, 1);
  Transform& elsewhere = engine.CreateGameObject("Elsewhere")->transform();
  arm.SetParent(&elsewhere);
  EXPECT_EQ(watcher.edits, 7 + 3);  // the parent, and the local values that keep the world pose
  arm.SetParent(&elsewhere);        // already there: nothing happens
  EXPECT_EQ(watcher.edits, 10);

  arm.RemoveWatcher(watcher.watch);
  arm.set_localPosition({3, 0, 0});
  EXPECT_EQ(watcher.edits, 10);
  arm.AddWatcher(watcher.watch, &watcher);
  // Destroying the arm takes the hand with it; each watcher hears of its own transform.
  engine.Destroy(arm.gameObject());
  engine.RunFrames(1);
  EXPECT_EQ(watcher.gone, std::vector<const Transform*>{&arm});
  EXPECT_EQ(other.gone, std::vector<const Transform*>{&hand});
}

// Removing watchers in any order (first, last, middle, twice, from the wrong transform) leaves
// exactly the others hearing edits and the transform's end; a watch added again moves over.
TEST_F(TransformTest, ManyWatchersComeAndGoInAnyOrder) {
  std::array<CountingWatcher, 6> w;
  for (CountingWatcher& x : w) arm.AddWatcher(x.watch, &x);
  arm.RemoveWatcher(w[0].watch);   // the oldest
  arm.RemoveWatcher(w[5].watch);   // the newest
  arm.RemoveWatcher(w[3].watch);   // one between
  arm.RemoveWatcher(w[3].watch);   // not watching any more: nothing happens
  hand.RemoveWatcher(w[1].watch);  // held by another transform: nothing happens
  arm.set_localPosition({1, 0, 0});
  for (size_t i = 0; i < w.size(); ++i)
    EXPECT_EQ(w[i].edits, i == 0 || i == 3 || i == 5 ? 0 : 1) << "watcher " << i;
  arm.RemoveWatcher(w[1].watch);
  arm.AddWatcher(w[0].watch, &w[0]);
  hand.AddWatcher(w[2].watch, &w[2]);  // leaves the arm for the hand
  arm.set_localPosition({2, 0, 0});
  const std::array<int, 6> edits{1, 1, 1, 0, 2, 0};
  for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].edits, edits[i]) << "watcher " << i;
  engine.Destroy(arm.gameObject());
  engine.RunFrames(1);
  for (size_t i = 0; i < w.size(); ++i)
    EXPECT_EQ(w[i].gone.size(), i == 0 || i == 2 || i == 4 ? 1u : 0u) << "watcher " << i;
  EXPECT_EQ(w[2].gone, std::vector<const Transform*>{&hand});
}

TEST_F(TransformTest, ReparentingKeepsOrDropsTheWorldPoseAndTheSubtreeFollows) {
  Transform& other = engine.CreateGameObject("Other")->transform();
  other.set_localPosition({0, 3, 0});
  other.set_localRotation(Quaternion::Euler({0, 180, 0}));
  arm.set_localPosition({1, 0, 0});
  hand.set_localPosition({0, 0, 1});
  ExpectNear(hand.position(), {1, 0, 1});

  arm.SetParent(&other);  // keeps where it stands
  ExpectNear(arm.position(), {1, 0, 0});
  ExpectNear(hand.position(), {1, 0, 1});
  other.set_localPosition({0, 4, 0});
  ExpectNear(hand.position(), {1, 1, 1});

  arm.SetParent(&root, false);  // keeps its local values
  ExpectNear(arm.position(), {-1, -3, 0});
  ExpectNear(hand.position(), {-1, -3, -1});
}

TEST_F(TransformTest, PointsRoundTripThroughUnevenScaleAndZeroScaleFlattens) {
  root.set_localScale({2, 1, 0.5f});
  arm.set_localPosition({1, 2, 3});
  arm.set_localRotation(Quaternion::Euler({30, 45, 10}));
  arm.set_localScale({1, 3, 1});
  const Vector3 p{0.3f, -1.2f, 2.5f};
  ExpectNear(arm.InverseTransformPoint(arm.TransformPoint(p)), p);
  ExpectNear(root.TransformPoint({1, 1, 1}), {2, 1, 0.5f});

  hand.set_localRotation(Quaternion::Euler({0, 20, 0}));
  ExpectNear(hand.InverseTransformPoint(hand.TransformPoint(p)), p);

  // An unscaled chain takes the short way; it must agree with the long one.
  root.set_localScale({1, 1, 1});
  arm.set_localScale({1, 1, 1});
  ExpectNear(hand.InverseTransformPoint(hand.TransformPoint(p)), p);

  arm.set_localScale({1, 0, 1});
  EXPECT_EQ(arm.InverseTransformPoint(arm.TransformPoint(p)).y, 0.0f);
}

}  // namespace
}  // namespace rl
