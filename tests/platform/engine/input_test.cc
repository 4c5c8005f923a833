/*
 * Drives the engine with a scripted input source and checks what game code then reads through the
 * static Input calls. Each test queues events on the source, runs a frame so the engine takes them
 * in, and compares touches, keys, axes or mouse state. Touch phases, key edges and eased axis
 * values carry over between frames, so the order and length of the frames in a test are part of
 * what it checks.
 */
#include "platform/engine/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace rl {
namespace {

class InputTest : public ::testing::Test {
 protected:
  // Done in the constructor body, when both members already exist. The engine gets a pointer, so
  // events queued on source later reach it with no further wiring.
  InputTest() { engine.input().set_source(&source); }
  // Queues what the player does during the next frame, then runs it.
  void Frame(const std::function<void(ScriptedInput&)>& events = {}, float dt = 0.1f) {
    // An empty std::function tests false and would throw if called. Frame() and the {} rows in the
    // tables below therefore run a frame with no new events.
    if (events) events(source);
    engine.Frame(dt);
  }
  // Joins the touches as "finger:Phase" in the order Input lists them, so one string comparison
  // checks their number, order and phases. With no touches the result is "".
  static std::string Phases() {
    std::string out;
    for (const Touch& t : Input::touches()) {
      if (!out.empty()) out += " ";
      out += std::to_string(t.fingerId) + ":";
      switch (t.phase) {
        case TouchPhase::kBegan:
          out += "Began";
          break;
        case TouchPhase::kMoved:
          out += "Moved";
          break;
        case TouchPhase::kStationary:
          out += "Stationary";
          break;
        case TouchPhase::kEnded:
          out += "Ended";
          break;
        case TouchPhase::kCanceled:
          out += "Canceled";
          break;
      }
    }
    return out;
  }

  Engine engine;
  ScriptedInput source;
};

TEST_F(InputTest, ATouchGoesThroughItsPhasesWithPositionsAndDeltas) {
  Frame([](ScriptedInput& in) { in.TouchDown(3, {100, 50}); });
  EXPECT_EQ(Phases(), "3:Began");
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{100, 50}));
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{0, 0}));
  Frame();
  EXPECT_EQ(Phases(), "3:Stationary");
  Frame([](ScriptedInput& in) {
    in.TouchMove(3, {110, 50});
    in.TouchMove(3, {120, 45});
  });
  EXPECT_EQ(Phases(), "3:Moved");
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{120, 45}));
  // Both moves fall in one frame and merge: the delta runs from last frame's position to the final
  // one, (120 - 100, 45 - 50), and the stop at (110, 50) leaves no trace.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{20, -5}));
  Frame([](ScriptedInput& in) { in.TouchUp(3, {121, 46}); });
  EXPECT_EQ(Phases(), "3:Ended");
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{121, 46}));
  Frame();
  // An ended touch is listed for a single frame, then dropped.
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(0).fingerId, Touch{}.fingerId);  // out of range reads a blank touch
}

TEST_F(InputTest, ATapWithinOneFrameIsSeenAsBeganThenEndedOnce) {
  Frame([](ScriptedInput& in) {
    in.TouchDown(0, {10, 10});
    in.TouchUp(0, {12, 10});
  });
  // Down and up arrived before the same frame, yet the end is held back one frame so that game
  // code gets to see the touch begin. The lift position (12, 10) is held back with it.
  EXPECT_EQ(Phases(), "0:Began");
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{10, 10}));
  Frame();
  EXPECT_EQ(Phases(), "0:Ended");
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{12, 10}));
  Frame();
  EXPECT_EQ(Phases(), "");
}

TEST_F(InputTest, ASecondTapRightAfterATapIsANewTouch) {
  Frame([](ScriptedInput& in) {
    in.TouchDown(0, {10, 10});
    in.TouchUp(0, {10, 10});
  });
  Frame([](ScriptedInput& in) { in.TouchDown(0, {300, 200}); });
  // The first tap still owes its Ended when finger 0 lands again, so one frame lists two touches
  // with the same finger id. The new one comes first, which is why GetTouch(0) reads (300, 200).
  EXPECT_EQ(Phases(), "0:Began 0:Ended");
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{300, 200}));
  Frame();
  EXPECT_EQ(Phases(), "0:Stationary");
}

TEST_F(InputTest, FingersAreTrackedIndependently) {
  Frame([](ScriptedInput& in) { in.TouchDown(0, {0, 0}); });
  Frame([](ScriptedInput& in) {
    in.TouchDown(1, {50, 50});
    in.TouchMove(0, {5, 0});
  });
  EXPECT_EQ(Phases(), "0:Moved 1:Began");
  Frame([](ScriptedInput& in) { in.TouchUp(0, {5, 0}); });
  // Finger 0 went down first but is listed last: touches that ended follow the ones still on the
  // screen.
  EXPECT_EQ(Phases(), "1:Stationary 0:Ended");
  Frame([](ScriptedInput& in) { in.TouchMove(7, {1, 1}); });  // a finger that never went down
  EXPECT_EQ(Phases(), "1:Stationary");
}

TEST_F(InputTest, KeysReportDownHeldAndUpEdges) {
  struct Step {
    std::function<void(ScriptedInput&)> events;
    bool down, held, up;
  };
  // The rows run in sequence on one engine, so each expectation depends on the rows before it. A
  // repeated KeyDown gives no second down edge, and the last row releases a key that is already
  // up, which gives no up edge.
  const std::vector<Step> steps = {
      {[](ScriptedInput& in) { in.KeyDown(KeyCode::kSpace); }, true, true, false},
      {[](ScriptedInput& in) { in.KeyDown(KeyCode::kSpace); }, false, true, false},  // repeat
      {{}, false, true, false},
      {[](ScriptedInput& in) { in.KeyUp(KeyCode::kSpace); }, false, false, true},
      {{}, false, false, false},
      {[](ScriptedInput& in) {
         in.KeyDown(KeyCode::kSpace);
         // A press and release within one frame reports both edges although the key is not held
         // when the frame is read.
         in.KeyUp(KeyCode::kSpace);
       },
       true, false, true},
      {[](ScriptedInput& in) { in.KeyUp(KeyCode::kSpace); }, false, false, false},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    Frame(steps[i].events);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::kSpace), steps[i].down);
    EXPECT_EQ(Input::GetKey(KeyCode::kSpace), steps[i].held);
    EXPECT_EQ(Input::GetKeyUp(KeyCode::kSpace), steps[i].up);
    EXPECT_FALSE(Input::GetKey(KeyCode::kEscape));
  }
}

TEST_F(InputTest, KeyboardAxesEaseTowardTheirTargetAndBack) {
  struct Step {
    std::function<void(ScriptedInput&)> events;
    float horizontal, raw;
  };
  // 3 units a second both ways, snapping through zero on reversal; frames of 0.1 s.
  const std::vector<Step> steps = {
      {[](ScriptedInput& in) { in.KeyDown(KeyCode::kD); }, 0.3f, 1},
      {{}, 0.6f, 1},
      {{}, 0.9f, 1},
      {{}, 1.0f, 1},
      {[](ScriptedInput& in) { in.KeyUp(KeyCode::kD); }, 0.7f, 0},
      {{}, 0.4f, 0},
      {[](ScriptedInput& in) { in.KeyDown(KeyCode::kLeftArrow); }, -0.3f, -1},
      {[](ScriptedInput& in) { in.KeyDown(KeyCode::kRightArrow); }, 0, 0},  // both held cancel out
      {[](ScriptedInput& in) { in.KeyUp(KeyCode::kLeftArrow); }, 0.3f, 1},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    Frame(steps[i].events);
    // At 0.1 s a frame the value moves by 0.3: 0.3, 0.6, 0.9, then 1.0 because it is capped.
    // Release gives 0.7 and 0.4; pressing left restarts from 0 and gives -0.3, not 0.1. The
    // tolerance absorbs the rounding that repeated float steps add up.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), steps[i].horizontal, 1e-5);
    // The raw axis is the target itself, with no easing, so it can be compared exactly.
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), steps[i].raw);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
  }
}

TEST_F(InputTest, AnAnalogStickWinsOverTheKeysWhenPushedFurther) {
  Frame([](ScriptedInput& in) {
    in.SetAxis("Vertical", -0.8f);
    in.KeyDown(KeyCode::kW);
  });
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -0.8f);  // the keys have eased to 0.3 only
  // Half a second would add 1.5 to the 0.3 already reached; the cap leaves 1.0, which beats the
  // stick's 0.8 in magnitude.
  Frame({}, 0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);  // now they are pushed further
  EXPECT_EQ(Input::GetAxis("Nonsense"), 0);
}

TEST_F(InputTest, MouseButtonsAndMovement) {
  Frame([](ScriptedInput& in) {
    in.MouseMove({100, 100});
    in.MouseButton(0, true);
  });
  Frame([](ScriptedInput& in) { in.MouseMove({130, 90}); });
  EXPECT_TRUE(Input::GetMouseButton(0));
  // The down edge belonged to the previous frame; only the held state lasts.
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vector2{130, 90}));
  // Mouse axes are the frame's movement times 0.1: 130 - 100 gives 3.0 and 90 - 100 gives -1.0.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
  Frame([](ScriptedInput& in) {
    in.MouseButton(0, false);
    in.Scroll(2);
  });
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // The pointer did not move in this frame, so the axis falls straight back to zero instead of
  // easing like the keys.
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
  EXPECT_FALSE(Input::GetMouseButton(7));
}

}  // namespace
}  // namespace rl
