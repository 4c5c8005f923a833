/*
 * Checks which keys each action's slots accept, how bindings survive being written out as text and
 * read back, and how a rebound key reaches the game. The first two tests work on InputBindings
 * alone, with no engine. The last binds through the engine's own input, feeds key events from a
 * scripted source and runs a frame after them before reading the axis.
 */
#include "platform/engine/input_bindings.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace rl {
namespace {

TEST(InputBindings, AKeyServesOneActionAndEachSlotTakesItsKind) {
  InputBindings b;
  // kCount stands for no action, so the kBrake read after the refusal below can only have been
  // written by Bind.
  InputAction taken = InputAction::kCount;
  EXPECT_TRUE(b.Bind(InputAction::kThrottle, 0, KeyCode::kI, &taken));
  EXPECT_EQ(b.slots(InputAction::kThrottle)[0], KeyCode::kI);
  EXPECT_EQ(b.slots(InputAction::kThrottle)[1], KeyCode::kW) << "the other slot keeps its key";
  // A key another action has is refused and names the holder.
  EXPECT_FALSE(b.Bind(InputAction::kThrottle, 1, KeyCode::kS, &taken));
  EXPECT_EQ(taken, InputAction::kBrake);
  EXPECT_EQ(b.slots(InputAction::kThrottle)[1], KeyCode::kW);
  // The action's own key moves between its slots instead of counting twice.
  EXPECT_TRUE(b.Bind(InputAction::kThrottle, 1, KeyCode::kI, &taken));
  EXPECT_EQ(b.slots(InputAction::kThrottle)[0], KeyCode::kNone);
  EXPECT_EQ(b.slots(InputAction::kThrottle)[1], KeyCode::kI);
  // Pad buttons go in the pad slot only, keys in the key slots only.
  EXPECT_FALSE(b.Bind(InputAction::kGear, 0, KeyCode::kPadB, &taken));
  EXPECT_FALSE(b.Bind(InputAction::kGear, InputBindings::kPadSlot, KeyCode::kQ, &taken));
  EXPECT_FALSE(b.Bind(InputAction::kGear, InputBindings::kPadSlot, KeyCode::kPadY, &taken));
  EXPECT_EQ(taken, InputAction::kCamera);
  // The same button was refused in slot 0 above, so that refusal was about the kind of slot and
  // not about another holder.
  EXPECT_TRUE(b.Bind(InputAction::kGear, InputBindings::kPadSlot, KeyCode::kPadB, &taken));
  // The shoulder chord is the screenshot's beside its slots and goes in no slot at all.
  EXPECT_TRUE(b.Uses(InputAction::kScreenshot, InputBindings::kScreenshotChord));
  // Every slot is tried, the pad slot too, and even the action that already answers to the chord
  // may not store it.
  for (int slot = 0; slot < InputBindings::kSlots; ++slot) {
    EXPECT_FALSE(b.Bind(InputAction::kCamera, slot, InputBindings::kScreenshotChord, &taken));
    EXPECT_FALSE(b.Bind(InputAction::kScreenshot, slot, InputBindings::kScreenshotChord, &taken));
  }
  InputAction holder = InputAction::kCount;
  ASSERT_TRUE(b.ActionOf(InputBindings::kScreenshotChord, &holder));
  EXPECT_EQ(holder, InputAction::kScreenshot);
  b.Clear(InputAction::kScreenshot, 0);
  EXPECT_TRUE(b.Uses(InputAction::kScreenshot, InputBindings::kScreenshotChord))
      << "clearing the key leaves the chord";
  b.Reset();
  EXPECT_EQ(b.slots(InputAction::kThrottle), InputBindings::Defaults(InputAction::kThrottle));
}

TEST(InputBindings, TheTextFormKeepsEverythingAndADamagedOneLosesNothingElse) {
  InputBindings b;
  InputAction taken;
  ASSERT_TRUE(b.Bind(InputAction::kThrottle, 0, KeyCode::kI, &taken));
  ASSERT_TRUE(b.Bind(InputAction::kHandBrake, InputBindings::kPadSlot, KeyCode::kPadA, &taken));
  // Differs from the 0.15 that a text without a dead zone leaves, so a copy that skipped this
  // field would fail.
  b.set_dead_zone(0.3f);
  b.set_rumble(false);
  InputBindings copy;
  copy.Parse(b.Serialize());
  for (int a = 0; a < kInputActionCount; ++a)
    EXPECT_EQ(copy.slots(InputAction(a)), b.slots(InputAction(a))) << a;
  EXPECT_FLOAT_EQ(copy.dead_zone(), 0.3f);
  EXPECT_FALSE(copy.rumble());

  struct Case {
    const char* text;
    // kUpArrow is the default, so it marks a throttle entry that was turned down; kI marks one
    // that was taken.
    KeyCode throttle0;
    float dead_zone;
  };
  // A key conflict counts even when the text never mentions the holder: S is refused because the
  // brake has it by default. In the last case 9 is brought down to the maximum although the pieces
  // after it are malformed.
  for (const Case& c : {
           Case{"throttle=I,W,-;brake=Nope,S,-", KeyCode::kI, 0.15f},  // brake keeps its keys
           Case{"throttle=Pad A,W,-", KeyCode::kUpArrow, 0.15f},       // a pad button as a key
           Case{"throttle=S,W,-", KeyCode::kUpArrow, 0.15f},           // S is the brake's: defaults
           Case{"throttle=Pad LB+RB,W,-", KeyCode::kUpArrow, 0.15f},   // the chord in a slot
           Case{"dead_zone=9;garbage;=;throttle=", KeyCode::kUpArrow, InputBindings::kMaxDeadZone},
       }) {
    SCOPED_TRACE(c.text);
    InputBindings parsed;
    parsed.Parse(c.text);
    EXPECT_EQ(parsed.slots(InputAction::kThrottle)[0], c.throttle0);
    EXPECT_EQ(parsed.slots(InputAction::kBrake), InputBindings::Defaults(InputAction::kBrake));
    EXPECT_FLOAT_EQ(parsed.dead_zone(), c.dead_zone);
  }
  // The round trip also needs every name to be unique, since two keys sharing one would read back
  // as the same key.
  for (int k = 1; k < static_cast<int>(KeyCode::kCount); ++k)
    EXPECT_EQ(KeyFromName(KeyName(KeyCode(k))), KeyCode(k)) << KeyName(KeyCode(k));
}

TEST(InputBindings, AReboundThrottleDrivesTheAxisAndTheGearTurnsItAround) {
  Engine engine;
  ScriptedInput input;
  engine.input().set_source(&input);
  InputAction taken;
  ASSERT_TRUE(engine.input().bindings().Bind(InputAction::kThrottle, 0, KeyCode::kI, &taken));
  input.KeyDown(KeyCode::kUpArrow);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0) << "the arrow is no longer the throttle";
  input.KeyUp(KeyCode::kUpArrow);
  input.KeyDown(KeyCode::kI);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1);
  EXPECT_TRUE(Input::GetAction(InputAction::kThrottle));
  input.KeyDown(KeyCode::kG);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), -1) << "in reverse the throttle backs up";
  // Release and press fall within one frame and must still count as a new press; comparing only
  // the held state between frames would leave the axis at -1.
  input.KeyUp(KeyCode::kG);
  input.KeyDown(KeyCode::kG);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1);
  // The scripted source is declared after the engine and so is destroyed first; detaching it keeps
  // the engine from holding a dangling pointer.
  engine.input().set_source(nullptr);
}

}  // namespace
}  // namespace rl
