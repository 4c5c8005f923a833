// The rules of the cargo missions and their flow, on objects made in code: which cargo fall
// fails which trailer, what a goal zone of another mission does, how the mission map counts,
// pays and ends, the guidance arrow, and the bonus level's one-time payment.

#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "levels/bonus_load.h"
#include "levels/dorse.h"
#include "levels/gui_bonus_level.h"
#include "levels/joint_connector.h"
#include "levels/joint_pin.h"
#include "levels/load_item.h"
#include "levels/mission_gui.h"
#include "levels/mission_navigation.h"
#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui_label.h"
#include "support/game_event_test_access.h"

namespace rl::testing {
namespace {

constexpr float kStep = 0.02f;
// The log text that BonusLevel counts as a sign of an attempted payment. It has to match what the
// level logs, or the counts of 1 fail.
constexpr const char* kNotBooked = "GUIBonusLevel: no database; the bonus is not booked";

// A map of two missions: trailer 1 pays 300, trailer 2 pays 500, and one MissionGUI counts them.
// The tests call the collision and trigger handlers themselves instead of waiting for physics
// contacts, so each event happens exactly when and as often as a test says.
class CargoMissions : public ::testing::Test {
 protected:
  // Wires the scene by hand and runs one frame last, so the components start with their references
  // already filled in.
  CargoMissions() {
    GameObject* flow = engine.CreateGameObject("LevelFlow");
    GameObject* label = engine.CreateGameObject("missionLB");
    counter = label->AddComponent<UILabel>();
    gui = flow->AddComponent<MissionGUI>();
    gui->missionLB = counter;
    // Must equal the number of trailers made below. Each mission that ends, won or lost, takes one
    // off, and the map ends when none is left.
    gui->missionCount = 2;
    GameObject* result = engine.CreateGameObject("Result");
    results = result->AddComponent<GUIPanel_MissionResult>();
    // Loops over the addresses of the four fields, so each gets a label of its own under the
    // result panel.
    for (auto* l : {&total, &lost, &done, &coins}) {
      *l = engine.CreateGameObject("Label", &result->transform())->AddComponent<UILabel>();
    }
    results->lbTotal = total;
    results->lbError = lost;
    results->lbSuccess = done;
    results->lbBonus = coins;
    // Hidden from the start, so that an active panel later proves the end of the map opened it.
    result->SetActive(false);
    gui->_GUIPanel_MissionResult = results;
    first = Trailer(1, 300);
    second = Trailer(2, 500);
    // The event and the counter are static and outlive a single test. The counter is therefore set
    // to zero here, and the destructor takes the listener off again; otherwise a second test would
    // count each end twice.
    MissionGUI::_OnEndMissions.Add(&CountEnd);
    ends = 0;
    engine.RunFrames(1, kStep);
  }
  ~CargoMissions() override { MissionGUI::_OnEndMissions.Remove(&CountEnd); }

  // Builds a trailer whose hinge has no connected body yet. Trailers stand 10 apart along x, the
  // first at x = 10 and the second at x = 20, and without gravity they don't fall while frames
  // run. Dorse goes on last, when the body, hinge and kit are already there.
  Dorse* Trailer(int id, int pay) {
    GameObject* o = engine.CreateGameObject("Trailer" + std::to_string(id));
    o->transform().set_position({static_cast<float>(id) * 10, 1, 0});
    o->AddComponent<Rigidbody>()->set_useGravity(false);
    o->AddComponent<BoxCollider>();
    o->AddComponent<HingeJoint>()->set_axis({0, 1, 0});
    auto* kit = o->AddComponent<MissionKit>();
    kit->missionID = id;
    kit->successCoin = pay;
    return o->AddComponent<Dorse>();
  }
  // The mission id in the kit is what ties a piece of cargo to its trailer. There is no body or
  // collider here, since contacts are reported through Touch.
  LoadItem* Item(int id) {
    GameObject* o = engine.CreateGameObject("Item");
    o->AddComponent<MissionKit>()->missionID = id;
    return o->AddComponent<LoadItem>();
  }
  // A collision report from an object with `tag`.
  void Touch(LoadItem* item, const std::string& tag) {
    GameObject* other = engine.CreateGameObject("Other");
    other->set_tag(tag);
    Collision c;
    c.gameObject = other;
    item->OnCollisionEnter(c);
  }
  // Sends the trailer into a new goal zone by calling its trigger handler. Tag and mission id are
  // separate arguments, so a test can get one right and the other wrong.
  void Goal(Dorse* trailer, int id, const char* tag = Dorse::kMissionGoalTag) {
    GameObject* zone = engine.CreateGameObject("Goal");
    zone->set_tag(tag);
    zone->AddComponent<MissionKit>()->missionID = id;
    auto* box = zone->AddComponent<BoxCollider>();
    box->set_isTrigger(true);
    trailer->OnTriggerEnter(*box);
  }

  // False in two cases: the hinge was removed, as after a failed mission, or it is there but holds
  // no body.
  static bool Coupled(const Dorse* d) {
    const HingeJoint* hitch = d->GetComponent<HingeJoint>();
    return hitch && hitch->connectedBody().get() != nullptr;
  }
  static void CountEnd() { ++ends; }
  static inline int ends = 0;

  // Static because it is called from the initialiser of `engine`, while the fixture is still being
  // constructed.
  static EngineSettings Content() {
    EngineSettings settings;
    settings.content_dir = RL_CONTENT_DIR;  // the counter's localised words
    return settings;
  }

  // Declared before the engine, so it is constructed first and destroyed last and also captures
  // what the engine logs while starting and closing.
  ScopedLogCapture log;
  Engine engine{Content()};
  MissionGUI* gui = nullptr;
  UILabel* counter = nullptr;
  GUIPanel_MissionResult* results = nullptr;
  UILabel *total = nullptr, *lost = nullptr, *done = nullptr, *coins = nullptr;
  Dorse* first = nullptr;
  Dorse* second = nullptr;
};

TEST_F(CargoMissions, TheFirstFallingItemFailsOnlyItsOwnMissionAndUncouplesItsTrailer) {
  EXPECT_EQ(counter->text, "MISSIONS : 2");
  // Two items of the same mission, to show that the mission fails once however many of its items
  // fall.
  LoadItem* a = Item(2);
  LoadItem* b = Item(2);
  Touch(a, "Untagged");  // not the ground
  EXPECT_FALSE(second->errorMission);
  Touch(a, "ground");
  Touch(b, "ground");
  Touch(a, "ground");
  // Both items note their own fall, although just the first one counted as a failure.
  EXPECT_TRUE(a->coll && b->coll);
  EXPECT_TRUE(second->errorMission);
  EXPECT_FALSE(first->errorMission);
  EXPECT_EQ(second->GetComponent<HingeJoint>(), nullptr);  // removed: the trailer stands loose
  EXPECT_NE(first->GetComponent<HingeJoint>(), nullptr);
  EXPECT_EQ(gui->errorCount, 1);
  // 2 - 1 = 1: neither the second item nor the repeated touch took another mission off. Mission 1
  // still runs, so the map has not ended.
  EXPECT_EQ(gui->missionCount, 1);
  EXPECT_EQ(counter->text, "MISSIONS : 1");
  EXPECT_EQ(ends, 0);
}

TEST_F(CargoMissions, AnotherMissionsGoalLeavesTheTrailerCoupledAndItsOwnPaysOnce) {
  // First the right tag with the wrong mission, then the right mission with the wrong tag. A goal
  // counts when both match.
  Goal(first, 2);
  Goal(first, 1, "EndBonusPoint");
  EXPECT_FALSE(first->onOff);
  EXPECT_EQ(gui->missionCount, 2);
  Goal(first, 1);
  // Entering again must not pay again: the bonus stays 300 rather than 600, and the mission count
  // goes from 2 to 1 rather than to 0.
  Goal(first, 1);
  EXPECT_TRUE(first->onOff);
  EXPECT_EQ(gui->successCount, 1);
  EXPECT_EQ(gui->totalbonus, 300);
  EXPECT_EQ(gui->missionCount, 1);
  // After the success its cargo may fall: nothing changes.
  Touch(Item(1), "ground");
  EXPECT_FALSE(first->errorMission);
  EXPECT_EQ(gui->errorCount, 0);
  EXPECT_NE(first->GetComponent<HingeJoint>(), nullptr);  // kept: it holds the trailer in the goal
}

TEST_F(CargoMissions, TheLastMissionEndsTheMapOnceWithTheResultPanel) {
  // One loss and one success end both missions. The panel then shows 2 in total, 1 done and 1
  // lost, and 500 coins: the 300 of the lost mission are not in the sum.
  Touch(Item(1), "ground");
  Goal(second, 2);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(gui->endgame);
  EXPECT_EQ(counter->text, "MISSIONS : 0");
  EXPECT_TRUE(results->gameObject()->activeSelf());
  EXPECT_EQ(total->text, "2");
  EXPECT_EQ(done->text, "1");
  EXPECT_EQ(lost->text, "1");
  EXPECT_EQ(coins->text, "500");
  gui->CheckMissions();  // a stray count shows the end no second time
  EXPECT_EQ(ends, 1);
}

// The pause key (the pad's Start too) pauses a running map; once the result panel is up it
// does nothing, so Continue cannot bring the driving controls back over the result.
TEST_F(CargoMissions, ThePauseKeyPausesUntilTheResultPanelAndNotAfter) {
  ScriptedInput input;
  engine.input().set_source(&input);
  // Only the first entry spells out std::pair. It fixes the element type of the list and the
  // braced entries convert to it, so the panel fields listed here must share one type.
  for (auto [field, name] : {std::pair{&gui->pausePanel, "Pause"},
                             {&gui->controlPanel, "Controls"},
                             {&gui->buttonsPanel, "Buttons"}})
    *field = engine.CreateGameObject(name);
  gui->pausePanel->SetActive(false);
  // A press takes two frames, one with the key down and one with it up, so that the next press
  // counts as a new one.
  auto press = [&](KeyCode key) {
    input.KeyDown(key);
    engine.RunFrames(1, kStep);
    input.KeyUp(key);
    engine.RunFrames(1, kStep);
  };
  press(KeyCode::kPadStart);
  EXPECT_TRUE(gui->pausePanel->activeSelf()) << "Start pauses as escape does";
  EXPECT_FALSE(gui->controlPanel->activeSelf());
  // Leaves the pause, so the missions below end from a running map.
  gui->ClickContunie();

  Touch(Item(1), "ground");
  Goal(second, 2);
  ASSERT_TRUE(gui->endgame);
  for (KeyCode key : {KeyCode::kEscape, KeyCode::kPadStart}) {
    press(key);
    EXPECT_FALSE(gui->pausePanel->activeSelf()) << KeyName(key);
  }
  gui->ClickPause();  // the on-screen button too
  EXPECT_FALSE(gui->pausePanel->activeSelf());
  EXPECT_FALSE(gui->controlPanel->activeSelf());
  EXPECT_TRUE(results->gameObject()->activeSelf());
  // The scripted input is a local and dies before the engine, so the engine must let go of its
  // address first.
  engine.input().set_source(nullptr);
}

TEST_F(CargoMissions, TheArrowPointsAtTheRunningMissionsGoalAndHidesOnAnyEnd) {
  GameObject* arrow = engine.CreateGameObject("Pointer");
  GameObject* goal = engine.CreateGameObject("Goal");
  goal->transform().set_position({50, 0, 0});
  auto* nav = engine.CreateGameObject("Nav")->AddComponent<MissionNavigation>();
  nav->pointer = arrow;
  // With this off the arrow stays hidden while no mission runs, which the first check relies on.
  nav->pointAtTrailers = false;
  engine.RunFrames(1, kStep);
  EXPECT_FALSE(arrow->activeSelf());
  GameEventTestAccess::Raise(Dorse::_Mission_OnStart, 1, goal);
  engine.RunFrames(1, kStep);
  EXPECT_TRUE(nav->enMission);
  EXPECT_TRUE(arrow->activeSelf());
  EXPECT_NEAR(arrow->transform().forward().x, 1, 1e-3);  // the goal lies along +x
  // A failure of another mission ends the guidance all the same.
  MissionKit* other = Item(2)->GetComponent<MissionKit>();
  GameEventTestAccess::Raise(LoadItem::_OnErrorMission, other);
  engine.RunFrames(1, kStep);
  EXPECT_FALSE(nav->enMission);
  EXPECT_FALSE(arrow->activeSelf());
}

TEST_F(CargoMissions, CouplingJumpsTheTrailerAndItsLoadOntoThePinOnceAndFloatsTheLoadBriefly) {
  GameObject* car = engine.CreateGameObject("Car");
  car->transform().set_position({9.5f, 1.3f, 0.4f});
  car->AddComponent<Rigidbody>()->set_useGravity(false);
  car->AddComponent<BoxCollider>();
  GameObject* pin = engine.CreateGameObject("PIN", &car->transform());
  pin->transform().set_localPosition({0, 0, -0.5f});
  LoadItem* item = Item(1);
  item->transform().set_position({10, 2, -3});
  // This body keeps its gravity, unlike the car and the trailer, so the switch off and on again
  // can be seen.
  auto* item_body = item->gameObject()->AddComponent<Rigidbody>();
  first->cargo = {item->gameObject()};
  GameObject* flag = engine.CreateGameObject("PointFlag", &first->transform());
  GameObject* start = engine.CreateGameObject("StartFlag");
  first->startFlag = start;
  GameObject* zone = engine.CreateGameObject("Connector", &first->transform());
  zone->set_tag(JointPin::kConnectorTag);
  auto* connector = zone->AddComponent<JointConnector>();
  connector->dorse = first->gameObject();
  connector->kasaJoint = first->GetComponent<HingeJoint>();
  connector->pointFlag = flag;
  engine.RunFrames(1, kStep);

  // Read after the frame and right before the coupling, because the item falls during that frame.
  const Vector3 before = item->transform().position();
  // From the positions set above, the pin is at (9.5, 1.3, -0.1) and the trailer at (10, 1, 0).
  // That makes a jump of about (-0.5, 0.3, -0.1), roughly 0.59 long, well over the 0.3 asked for
  // below.
  const Vector3 jump = pin->transform().position() - first->transform().position();
  connector->OnConnectJoint(pin);
  const Vector3 at = pin->transform().position();
  EXPECT_LT((first->transform().position() - at).magnitude(), 1e-4f);
  // The load moved with the trailer, by the same jump.
  EXPECT_GT(jump.magnitude(), 0.3f);
  EXPECT_LT((item->transform().position() - before - jump).magnitude(), 1e-4f);
  EXPECT_EQ(first->GetComponent<HingeJoint>()->connectedBody().get(),
            car->GetComponent<Rigidbody>());
  EXPECT_FALSE(flag->activeSelf());
  EXPECT_FALSE(start->activeSelf());
  EXPECT_FALSE(item_body->useGravity());  // floats while the trailer settles on the pin
  // 0.1 s after the coupling, still within the 0.15 s of floating.
  engine.RunFrames(5, kStep);
  EXPECT_FALSE(item_body->useGravity());
  engine.RunFrames(5, kStep);  // past 0.15 s
  EXPECT_TRUE(item_body->useGravity());
  EXPECT_EQ(GameObject::Find("Connector"), nullptr);  // gone: a trailer couples once
  EXPECT_TRUE(Coupled(first));
}

TEST(BonusLevel, PaysOnceAndAFailureBeforeTheGoalPaysNothing) {
  ScopedLogCapture log;
  // No database is set up, so the payment ends in the kNotBooked message, and counting that
  // message counts the payments.
  Engine engine;
  auto make = [&] {
    auto* level = engine.CreateGameObject("Flow")->AddComponent<GUIBonusLevel>();
    level->addCoin = 2500;
    level->endPanel = engine.CreateGameObject("End");
    level->succecText = engine.CreateGameObject("Ok");
    level->errorText = engine.CreateGameObject("Lost");
    level->controlPanel = engine.CreateGameObject("Controls");
    return level;
  };
  GUIBonusLevel* won = make();
  engine.RunFrames(1, kStep);
  // The outcome that comes first decides. The second success and the later failure must both find
  // the level already finished.
  GameEventTestAccess::Raise(Dorse::_OnSuccesBonus);
  GameEventTestAccess::Raise(Dorse::_OnSuccesBonus);
  GameEventTestAccess::Raise(BonusLoad::_OnErrorBonus);  // after the success: no change
  EXPECT_TRUE(won->endBonus);
  EXPECT_FALSE(won->gameover);
  EXPECT_TRUE(won->succecText->activeSelf());
  EXPECT_FALSE(won->errorText->activeSelf());
  EXPECT_FALSE(won->controlPanel->activeSelf());
  // Without a database the payment is logged as not booked, once.
  EXPECT_EQ(log.sink().Count(kNotBooked), 1);
  // Destroyed, with a frame to carry it out, before the next level is made. The events are static,
  // so a first level still alive would hear those meant for the second.
  GameObject::Destroy(won->gameObject());
  engine.RunFrames(1, kStep);

  GUIBonusLevel* lost = make();
  engine.RunFrames(1, kStep);
  GameEventTestAccess::Raise(BonusLoad::_OnErrorBonus);
  GameEventTestAccess::Raise(BonusLoad::_OnErrorBonus);
  GameEventTestAccess::Raise(Dorse::_OnSuccesBonus);
  EXPECT_TRUE(lost->gameover);
  EXPECT_FALSE(lost->endBonus);
  EXPECT_TRUE(lost->errorText->activeSelf());
  EXPECT_FALSE(lost->succecText->activeSelf());
  // Still the one message from the level that was won; the success raised after the failure added
  // none.
  EXPECT_EQ(log.sink().Count(kNotBooked), 1);
}

TEST(BonusLevel, ThePauseKeyDoesNothingOnceTheOutcomePanelIsUp) {
  Engine engine;
  ScriptedInput input;
  engine.input().set_source(&input);
  for (bool success : {true, false}) {
    SCOPED_TRACE(success ? "won" : "lost");
    auto* level = engine.CreateGameObject("Flow")->AddComponent<GUIBonusLevel>();
    for (auto [field, name] : {std::pair{&level->endPanel, "End"},
                               {&level->succecText, "Ok"},
                               {&level->errorText, "Lost"},
                               {&level->controlPanel, "Controls"},
                               {&level->buttonsPanel, "Buttons"},
                               {&level->pausePanel, "Pause"}})
      *field = engine.CreateGameObject(name);
    level->pausePanel->SetActive(false);
    engine.RunFrames(1, kStep);
    auto press = [&] {
      input.KeyDown(KeyCode::kPadStart);
      engine.RunFrames(1, kStep);
      input.KeyUp(KeyCode::kPadStart);
      engine.RunFrames(1, kStep);
    };
    // Pausing has to work before the end, or the checks after it would pass with a key that does
    // nothing at all.
    press();
    EXPECT_TRUE(level->pausePanel->activeSelf()) << "a running level pauses";
    level->ClickContunie();
    if (success)
      GameEventTestAccess::Raise(Dorse::_OnSuccesBonus);
    else
      GameEventTestAccess::Raise(BonusLoad::_OnErrorBonus);
    press();
    level->ClickPause();
    EXPECT_FALSE(level->pausePanel->activeSelf());
    EXPECT_FALSE(level->controlPanel->activeSelf());
    EXPECT_TRUE(level->endPanel->activeSelf());
    // Removes this round's level before the next one subscribes to the same static events.
    GameObject::Destroy(level->gameObject());
    engine.RunFrames(1, kStep);
  }
  engine.input().set_source(nullptr);
}

}  // namespace
}  // namespace rl::testing
