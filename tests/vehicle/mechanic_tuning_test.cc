// Wheel and suspension tuning: stored per vehicle key, applied at every spawn, edited live on the
// tuning screen.

#include <string>

#include "core/log.h"
#include "garage/native_message.h"
#include "levels/scene_loader.h"
#include "platform/engine/scene_file.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/ui_label.h"
#include "vehicle/drive_fixture.h"
#include "vehicle/gui_tuning.h"
#include "vehicle/mechanic_tuning.h"
#include "vehicle/radius_changer.h"

namespace rl::testing {
namespace {

// Radius 0.3 + p × 0.2, spring length 0.2 + p × 0.2, force 8000 + p × 4000, offset p × 0.1.
Json TunableDoc(const std::string& name, const std::string& key) {
  // The "max" values further down are spans added to the minimum, not upper limits. With the
  // defaults, radius is 0.3 + 0.5 × 0.2 = 0.4, spring length 0.3, force 10000 and offset 0.25 ×
  // 0.1 = 0.025; the tests below expect these numbers.
  Json wheels = Json::array();
  Json children = Json::array();
  for (const char* w : {"L", "R"}) {
    const float x = std::string(w) == "L" ? -0.8f : 0.8f;
    // The wheel is authored with radius 0.5, which differs from the tuned default of 0.4, so a
    // wheel that was never tuned shows up in the tests.
    children.push_back({{"name", w},
                        {"position", {x, 0, 0}},
                        {"components",
                         {{{"type", "WheelCollider"},
                           {"radius", 0.5},
                           {"mass", 20},
                           {"visual", name + "/" + w + "_visual"}}}}});
    // The model is a sibling of its wheel, not a child, and the wheel refers to it by a path from
    // the root, such as "A/L_visual".
    children.push_back({{"name", std::string(w) + "_visual"}});
    wheels.push_back(name + "/" + w);
  }
  children.push_back({{"name", "COLL"},
                      {"position", {0, 0.3, 0}},
                      {"components", {{{"type", "BoxCollider"}, {"size", {1.4, 0.5, 2}}}}}});
  children.push_back({{"name", "Tuning"},
                      {"components",
                       {{{"type", "MechanicTuning"},
                         {"MDefault",
                          {{"KEY", key},
                           {"wheelRadius", 0.5},
                           {"wheelOfset", 0.25},
                           {"springLength", 0.5},
                           {"springStrength", 0.5}}},
                         {"Wc", wheels},
                         {"minRadius", 0.3},
                         {"maxRadius", 0.2},
                         {"minSpringLength", 0.2},
                         {"maxSpringLength", 0.2},
                         {"minSpringStrength", 8000},
                         {"maxSpringStrength", 4000},
                         {"maxOffset", 0.1}}}}});
  return {{"objects",
           {{{"name", name},
             {"components", {{{"type", "Rigidbody"}, {"mass", 600}}}},
             {"children", children}}}}};
}

// Fixture for two kinds of restart: Restart() gives a new engine run with the templates and ground
// put back, while stored preferences carry over, as between two visits to a scene. Pointers taken
// before a Restart() must not be used after it.
class TuningTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    NewScene();
  }
  void TearDown() override {
    // gomain is static and set by GUITuning::Exit, so it would leak into the next test if left on.
    SceneLoader::gomain = false;
    DriveFixture::TearDown();
  }
  // The next scene: templates and flat ground in a new run of the engine on the same data.
  void NewScene() {
    // A and B share a key and C has its own. The key is the prefix of the preference names:
    // "SHARED_" gives "SHARED_wheelRadius".
    engine().templates().Put("CARS/A", TunableDoc("A", "SHARED_"));
    engine().templates().Put("CARS/B", TunableDoc("B", "SHARED_"));
    engine().templates().Put("CARS/C", TunableDoc("C", "OTHER_"));
    GameObject* ground = engine().CreateGameObject("Ground");
    // The box is 1 m thick and centred at -0.5, which puts its top face at y = 0.
    ground->transform().set_position({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->set_size({100, 1, 100});
  }
  // The screen of the scene "Tuning", its sliders wired to it as the scene wires them.
  GUITuning* Screen() {
    // The slider fields are filled between BeginLoad and EndLoad, so the screen starts up with its
    // references in place, as it would from a scene file.
    engine().BeginLoad();
    GUITuning* gui = engine().CreateGameObject("GUITuning")->AddComponent<GUITuning>();
    const auto slider = [&](Handle<UISlider>* field, const char* handler) {
      UISlider* s = engine().CreateGameObject(handler)->AddComponent<UISlider>();
      // The handler is bound by name, so the string must match the name of a GUITuning method.
      s->onChange = {gui, handler};
      *field = s;
    };
    slider(&gui->SLD_WheelRadius, "OnChange_WheelRadius");
    slider(&gui->SLD_SpringLength, "OnChange_SpringLength");
    slider(&gui->SLD_SpringStrength, "OnChange_SpringStrength");
    slider(&gui->SLD_WheelOffset, "OnChange_WheelOffset");
    engine().EndLoad();
    return gui;
  }
  // Returns the tuning component on the "Tuning" child, not the vehicle root. x keeps several
  // vehicles in one scene apart.
  MechanicTuning* Spawn(const char* car, float x = 0) {
    GameObject* root =
        engine().Instantiate(std::string("CARS/") + car, {x, 0.5f, 0}, Quaternion::Identity());
    return root->transform().Find("Tuning")->gameObject()->GetComponent<MechanicTuning>();
  }
  static WheelCollider* Wheel(const MechanicTuning* m) { return m->Wc[0].get(); }
  // Hides the base version, so a test that calls Restart() also gets the templates and the ground,
  // which a new engine run lacks.
  void Restart() {
    DriveFixture::Restart();
    NewScene();
  }
};

TEST_F(TuningTest, AFreshInstallUsesTheDefaultsAndTheScreenOpensOnThem) {
  GUITuning* gui = Screen();
  EXPECT_EQ(GUITuning::instance.get(), gui);
  MechanicTuning* m = Spawn("A");
  // The spawn alone doesn't bind the screen; that happens in the step below. The wheels, however,
  // are already tuned at this point.
  EXPECT_FALSE(gui->enableTuning);
  for (const auto& w : m->Wc) {
    EXPECT_FLOAT_EQ(w->radius(), 0.4f);
    EXPECT_FLOAT_EQ(w->springLength, 0.3f);
    EXPECT_FLOAT_EQ(w->springMaxForce, 10000);
    EXPECT_FLOAT_EQ(w->rimOffset(), 0.025f);
    // Mass times radius squared: 20 × 0.16 = 3.2. The authored radius of 0.5 would give 5, so this
    // fails if only the radius was updated.
    EXPECT_FLOAT_EQ(w->inertia(), 20 * 0.4f * 0.4f);  // re-initialised with the tuned radius
    EXPECT_EQ(w->visual->transform().localScale(), Vector3(0.4f, 0.4f, 0.4f));
  }
  Step();
  EXPECT_EQ(gui->MTuning(), m);
  EXPECT_TRUE(gui->enableTuning);
  // Sliders carry the 0 to 1 setting, not the resulting metres: 0.5 here stands for the radius of
  // 0.4 above.
  EXPECT_FLOAT_EQ(gui->SLD_WheelRadius->value, 0.5f);
  EXPECT_FLOAT_EQ(gui->SLD_WheelOffset->value, 0.25f);
  EXPECT_FALSE(prefs().HasKey("SHARED_wheelRadius")) << "binding stores nothing";
}

TEST_F(TuningTest, SlidersMoveTheWheelsInTheNextFrame) {
  GUITuning* gui = Screen();
  MechanicTuning* m = Spawn("A");
  Step(60);
  WheelCollider* w = Wheel(m);
  ASSERT_TRUE(w->isGrounded());
  const float settled = w->springTravel();
  // A travel shorter than springLength means the spring is loaded. Re-initialising puts the travel
  // back to full length, so this gap serves below as the sign of whether it happened.
  ASSERT_LT(settled, w->springLength - 0.01f);

  // The same position again changes nothing: no re-initialisation, the spring stays loaded.
  gui->SLD_WheelRadius->set_value(0.25f);
  // The slider goes away and back before a frame runs, so the vehicle finds the value it already
  // had.
  gui->SLD_WheelRadius->set_value(0.5f);
  m->wheelRadius = 0.5f;
  Step();
  EXPECT_LT(w->springTravel(), w->springLength - 0.01f);

  // Radius at the far end: min + span, the model scaled by it, the wheel re-initialised.
  gui->SLD_WheelRadius->set_value(1);
  EXPECT_FLOAT_EQ(w->radius(), 0.4f) << "applied in the vehicle's frame, not by the slider";
  // One frame lets the vehicle pick up the slider's value: 0.3 + 1 × 0.2 = 0.5.
  engine().Frame(kStep);
  EXPECT_FLOAT_EQ(m->CurrentRadius(), 0.5f);
  EXPECT_FLOAT_EQ(w->radius(), 0.5f);
  EXPECT_FLOAT_EQ(w->inertia(), 20 * 0.5f * 0.5f);
  EXPECT_EQ(w->visual->transform().localScale(), Vector3(0.5f, 0.5f, 0.5f));
  EXPECT_FLOAT_EQ(w->springTravel(), w->springLength) << "restarted as at start-up";

  // The other three settings go to an end of their range: length 0.2 + 0, force 8000 + 4000,
  // offset 1 × 0.1. Both wheels must follow.
  gui->SLD_SpringLength->set_value(0);
  gui->SLD_SpringStrength->set_value(1);
  gui->SLD_WheelOffset->set_value(1);
  Step();
  for (const auto& wheel : m->Wc) {
    EXPECT_FLOAT_EQ(wheel->springLength, 0.2f);
    EXPECT_FLOAT_EQ(wheel->springMaxForce, 12000);
    EXPECT_FLOAT_EQ(wheel->rimOffset(), 0.1f);
  }
}

// Each case starts from a stored 0.5 and drags the slider to 0.9. Saved, the next spawn has 0.3 +
// 0.9 × 0.2 = 0.48; otherwise 0.5 still holds and gives 0.4.
TEST_F(TuningTest, OnlySaveAndSetDefaultsStoreWhatTheNextSpawnUses) {
  struct Case {
    const char* name;
    void (GUITuning::*button)();  // nullptr: leave with Exit only
    float next_radius;
    bool toast;
  };
  const Case cases[] = {
      {"exit without saving", nullptr, 0.4f, false},
      {"save, then exit", &GUITuning::Save, 0.48f, true},
      {"defaults, then exit", &GUITuning::SetDefaults, 0.4f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    prefs().SetFloat("SHARED_wheelRadius", 0.5f);  // as an earlier visit stored it
    GUITuning* gui = Screen();
    Spawn("A");
    Step();
    gui->SLD_WheelRadius->set_value(0.9f);
    // Capturing starts after the spawn and the slider move, so a notice found here comes from the
    // button.
    ScopedLogCapture log;
    if (c.button) (gui->*c.button)();
    EXPECT_EQ(log.sink().Contains("Settings saved"), c.toast);
    if (c.button == &GUITuning::SetDefaults) {
      EXPECT_FLOAT_EQ(gui->SLD_WheelRadius->value, 0.5f);
      // Only the radius was stored beforehand, so finding the offset shows that SetDefaults writes
      // to the preferences too. The fallback of -1 can't be mistaken for a stored value.
      EXPECT_FLOAT_EQ(prefs().GetFloat("SHARED_wheelOfset", -1), 0.25f);
    }
    gui->Exit();
    EXPECT_TRUE(SceneLoader::gomain);
    // Cleared within the loop so that the next case's check sees its own Exit and not this one.
    SceneLoader::gomain = false;
    Restart();
    // No screen is created in this run, so the radius can come only from the stored preferences or
    // the template's defaults.
    EXPECT_FLOAT_EQ(Wheel(Spawn("A"))->radius(), c.next_radius);
  }
}

TEST_F(TuningTest, TheSavedNoticeShowsOnTheScenesMessageWhenItHasOne) {
  GUITuning* gui = Screen();
  GameObject* panel = engine().CreateGameObject("MessagePanel");
  // Starts hidden, so that finding it active later proves that Save opened it.
  panel->SetActive(false);
  auto* message = engine().CreateGameObject("NativeMessage")->AddComponent<NativeMessage>();
  message->messagePanel = panel;
  message->msgLB = engine().CreateGameObject("Text", &panel->transform())->AddComponent<UILabel>();
  Spawn("A");
  Step();
  ScopedLogCapture log;
  gui->Save();
  EXPECT_EQ(message->msgLB->text, "Settings saved");
  EXPECT_TRUE(panel->activeSelf());
  // With a message object in the scene the notice goes to its label instead of the log, where the
  // save case above found it.
  EXPECT_FALSE(log.sink().Contains("Settings saved"));
}

TEST_F(TuningTest, VehiclesSharingAKeyShareOneTuning) {
  // A stored 1 gives A and B 0.2 + 1 × 0.2 = 0.4. C reads other names, finds nothing and keeps its
  // default: 0.2 + 0.5 × 0.2 = 0.3.
  prefs().SetFloat("SHARED_springLength", 1);
  EXPECT_FLOAT_EQ(Wheel(Spawn("A", -5))->springLength, 0.4f);
  EXPECT_FLOAT_EQ(Wheel(Spawn("B", 5))->springLength, 0.4f);
  EXPECT_FLOAT_EQ(Wheel(Spawn("C", 15))->springLength, 0.3f);
}

TEST_F(TuningTest, AnUnboundScreenIgnoresEverything) {
  GUITuning* gui = Screen();
  // No vehicle has been spawned, so this step finds nothing to bind, and the slider and both
  // buttons must then neither log nor store.
  Step();
  ScopedLogCapture log;
  gui->SLD_WheelRadius->set_value(1);
  gui->Save();
  gui->SetDefaults();
  EXPECT_EQ(gui->MTuning(), nullptr);
  EXPECT_TRUE(log.sink().Lines().empty());
  EXPECT_FALSE(prefs().HasKey("SHARED_wheelRadius"));
  // Deactivating the screen must clear the static instance, so that nobody reaches a screen that
  // is switched off.
  gui->gameObject()->SetActive(false);
  EXPECT_EQ(GUITuning::instance.get(), nullptr);
}

TEST_F(DriveFixture, RadiusChangerUsesItsOwnFormulas) {
  GameObject* root = engine().CreateGameObject("Car");
  root->AddComponent<Rigidbody>();
  // Start-up waits for EndLoad, so the changer first runs with the fields set below and not with
  // its defaults.
  engine().BeginLoad();
  GameObject* mount = engine().CreateGameObject("W", &root->transform());
  WheelCollider* w = mount->AddComponent<WheelCollider>();
  w->springMaxForce = 5000;
  w->visual = engine().CreateGameObject("Visual", &root->transform());
  auto* changer = root->AddComponent<radiusChanger>();
  changer->Wc.emplace_back(w);
  changer->wheelRadius = 0.5f;
  changer->minRadius = 0.3f;
  changer->maxRadius = 0.2f;
  changer->springLength = 0.1f;
  changer->minSpringLength = 0.25f;
  changer->springStrength = 0.75f;
  changer->minSpringStrength = 4000;
  // Deliberately huge: the force formula doesn't use it, and a result anywhere near it would show
  // up at once.
  changer->maxSpringStrength = 99999;
  changer->wheelOfset = 0.5f;
  changer->maxOffset = 0.2f;
  engine().EndLoad();
  EXPECT_FLOAT_EQ(w->radius(), 0.4f);
  // The setting is added to the minimum, 0.25 + 0.1, while radius and offset scale theirs by a
  // span: 0.3 + 0.5 × 0.2 and 0.5 × 0.2.
  EXPECT_FLOAT_EQ(w->springLength, 0.35f);
  EXPECT_FLOAT_EQ(w->rimOffset(), 0.1f);
  EXPECT_FLOAT_EQ(w->springMaxForce, 5000) << "the force waits for a change";
  EXPECT_EQ(w->visual->transform().localScale(), Vector3(0.4f, 0.4f, 0.4f));
  // The change triggers the force formula that start-up left out: (1 + 1.25) × 4000 = 9000 in
  // place of the wheel's own 5000.
  changer->springStrength = 1;
  changer->wheelRadius = 1;
  Step();
  EXPECT_FLOAT_EQ(w->springMaxForce, (1 + 1.25f) * 4000);
  EXPECT_FLOAT_EQ(w->radius(), 0.5f);
  // The new radius of 0.5 squared is 0.25, so the wheel was re-initialised after the change.
  EXPECT_FLOAT_EQ(w->inertia(), w->mass * 0.25f);
}

}  // namespace
}  // namespace rl::testing
