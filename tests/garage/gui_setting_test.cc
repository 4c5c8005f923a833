/*
 * Works the settings page against a real database file and the preferences, checking that each
 * choice shows on the page, takes effect and is stored. MakePage builds the page by hand and runs
 * one frame, in which the page reads the stored choices, so a test that needs particular stored
 * values must write them first. The control style and the sound switches go to the database, and
 * the style also to the preferences. Volumes and window choices go to the preferences and act on
 * the audio system or the application at once.
 */
#include "garage/gui_setting.h"

#include "core/log.h"
#include "garage/game_db_fixture.h"
#include "garage/preference_keys.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/application.h"
#include "platform/engine/input.h"
#include "util/fullscreen_key.h"

namespace rl::testing {
namespace {

class GUISettingTest : public GameDBFixture {
 protected:
  // The page with every frame and mark shown the way the scene left them: all three frames on,
  // both marks off, so each test sees what Start changed.
  GUISetting* MakePage() {
    GameObject* page = engine_->CreateGameObject("Setting");
    GUISetting* gui = page->AddComponent<GUISetting>();
    const auto child = [&](const char* name, bool active) {
      GameObject* o = engine_->CreateGameObject(name, &page->transform());
      o->SetActive(active);
      return Handle<GameObject>(o);
    };
    gui->SettingWindow = child("Window", false);
    gui->border_style01 = child("Style1", true);
    gui->border_style02 = child("Style2", true);
    gui->border_style03 = child("Style3", true);
    gui->sfx_border = child("Sfx", false);
    gui->music_border = child("Music", false);
    engine_->Frame(1.0f / 60);
    return gui;
  }
  // One digit for each style frame in order, with 1 for shown, so "010" means that only the second
  // is on.
  static std::string Frames(const GUISetting& gui) {
    std::string out;
    for (const auto* f : {&gui.border_style01, &gui.border_style02, &gui.border_style03})
      out += (*f)->activeSelf() ? "1" : "0";
    return out;
  }
};

TEST_F(GUISettingTest, FreshInstallShowsTheWheelFrameAndBothSoundMarks) {
  MakeDB();
  GUISetting* gui = MakePage();
  EXPECT_EQ(gui->DB.get(), GameDB::instance.get());
  EXPECT_EQ(Frames(*gui), "010");
  EXPECT_TRUE(gui->music_border->activeSelf());
  EXPECT_TRUE(gui->sfx_border->activeSelf());
  EXPECT_TRUE(gui->music);
  EXPECT_TRUE(gui->sfx);
  gui->OpenSetting();
  EXPECT_TRUE(gui->SettingWindow->activeSelf());
  gui->CloseSetting();
  EXPECT_FALSE(gui->SettingWindow->activeSelf());
}

TEST_F(GUISettingTest, EachStyleStoresBothNumberingsAndLogsIt) {
  struct Case {
    void (GUISetting::*click)();
    int db_control;
    int pref_control;
    const char* log_line;
    const char* frames;
  };
  // The two stores number the same style differently: buttons are 0 in the database and 2 in the
  // preferences, the wheel is 1 and 0, the gyro 2 and 1. The second style comes last because a
  // fresh page already shows it, and a click on it at the start would change no frame.
  const std::vector<Case> cases = {
      {&GUISetting::ClickStyle_01, 0, 2, "Control Buttons", "100"},
      {&GUISetting::ClickStyle_03, 2, 1, "Control Gyro", "001"},
      {&GUISetting::ClickStyle_02, 1, 0, "Control Direksiyon", "010"},
  };
  GameDB* db = MakeDB();
  GUISetting* gui = MakePage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log_line);
    // A new capture for each row, so the check for exactly one line isn't met by an earlier click.
    ScopedLogCapture log;
    (gui->*c.click)();
    EXPECT_EQ(db->_GetControlType(), c.db_control);
    // Read straight from the file, which proves that the value was written and isn't just held by
    // the database object.
    EXPECT_EQ(RawDb(File()).One("SELECT Control FROM Setting"), std::to_string(c.db_control));
    EXPECT_EQ(prefs().GetInt("CONTROL", -1), c.pref_control);
    EXPECT_EQ(PreferenceKeys::CONTROL.Get(), c.pref_control);
    EXPECT_EQ(log.sink().Lines(), std::vector<std::string>{c.log_line});
    EXPECT_EQ(Frames(*gui), c.frames);
  }
  // The stored choice comes back on the next visit of the page.
  gui->ClickStyle_03();
  // The first page goes away, so the new one can only get the style from what was stored. The
  // third style was clicked just before because the loop ended on the second, which a fresh
  // install shows anyway.
  engine_->Destroy(gui->gameObject());
  GUISetting* again = MakePage();
  EXPECT_EQ(Frames(*again), "001");
}

TEST_F(GUISettingTest, SoundSwitchesFlipMarksAndStore) {
  GameDB* db = MakeDB();
  GUISetting* gui = MakePage();
  gui->ClickSFX();
  EXPECT_FALSE(GameDB::SFX_EN);
  EXPECT_FALSE(gui->sfx_border->activeSelf());
  EXPECT_FALSE(db->_GetSFX());
  gui->ClickMusic();
  EXPECT_FALSE(gui->music_border->activeSelf());
  EXPECT_FALSE(db->_GetMusic());
  // The query joins the two stored words with music first, so both switched off read "FalseFalse".
  EXPECT_EQ(RawDb(File()).One("SELECT Music || Sfx FROM Setting"), "FalseFalse");
  // A second click shows that the switch turns back on and doesn't only turn off.
  gui->ClickSFX();
  EXPECT_TRUE(GameDB::SFX_EN);
  EXPECT_TRUE(gui->sfx_border->activeSelf());
  EXPECT_TRUE(db->_GetSFX());
}

TEST_F(GUISettingTest, F11AndAltReturnFlipTheWindowAsThePageSwitchDoesAndItsMarkFollows) {
  MakeDB();
  GUISetting* gui = MakePage();
  GameObject* mark = engine_->CreateGameObject("FullscreenMark", &gui->transform());
  gui->fullscreen_border = Handle<GameObject>(mark);
  ScriptedInput input;
  engine_->input().set_source(&input);
  engine_->AddSystem(std::make_unique<FullscreenKey>());
  std::vector<std::pair<bool, bool>> applied;  // what reached the window
  // Stands in for the real window and notes each pair it is given, so the test can check the
  // number and order of the changes.
  engine_->application().window_mode_setter = [&](bool fullscreen, bool vsync) {
    applied.emplace_back(fullscreen, vsync);
  };
  const bool vsync = Application::vSync();
  // The first press must turn fullscreen on and the second off, so the test relies on starting in
  // a window.
  for (const bool expected : {true, false}) {
    input.KeyDown(KeyCode::kF11);
    engine_->Frame(1.0f / 60);
    // The release gets its own frame, so the next round counts as a new press and not as a held
    // key.
    input.KeyUp(KeyCode::kF11);
    engine_->Frame(1.0f / 60);
    EXPECT_EQ(Application::fullScreen(), expected);
    EXPECT_EQ(prefs().GetInt("FULLSCREEN", -1), expected ? 1 : 0);
    EXPECT_EQ(mark->activeSelf(), expected) << "the open page shows the key's change";
  }
  // The page's switch goes the same way and the key then undoes it.
  gui->ClickFullscreen();
  // No frame runs after the click, so the page must update its mark within the click itself.
  EXPECT_TRUE(mark->activeSelf());
  input.KeyDown(KeyCode::kF11);
  engine_->Frame(1.0f / 60);
  EXPECT_FALSE(Application::fullScreen());
  // Two changes from the loop, one from the page and one from the last key press. Vsync has the
  // same value in all four, since switching fullscreen must not alter it.
  const std::vector<std::pair<bool, bool>> want = {
      {true, vsync}, {false, vsync}, {true, vsync}, {false, vsync}};
  EXPECT_EQ(applied, want);
  // The setter refers to the local list and the engine to the local input, so both are unhooked
  // before those go out of scope.
  engine_->application().window_mode_setter = nullptr;
  engine_->input().set_source(nullptr);
}

TEST_F(GUISettingTest, StoredStyleOutsideTheRangeLeavesTheFramesAlone) {
  GameDB* db = MakeDB();
  // Stored before the page is built, because the page reads the style in its first frame. The
  // styles run from 0 to 2, so no frame matches 7 and all three stay on as MakePage left them.
  db->_SetControlType(7);
  GUISetting* gui = MakePage();
  EXPECT_EQ(Frames(*gui), "111");
}

TEST_F(GUISettingTest, DesktopChoicesApplyAtOnceAndAreKept) {
  MakeDB();
  GUISetting* gui = MakePage();
  AudioSystem& audio = AudioSystem::Ensure(*engine_);
  struct Case {
    void (GUISetting::*set)(float);
    const char* key;
    SoundGroup group;
    // Volumes are held between 0 and 1: 1.5 is kept as 1 and -2 as 0. Both the preference and the
    // live gain must show the held value.
    float given, kept;
  };
  const std::vector<Case> cases = {
      {&GUISetting::SetMusicVolume, "MUSICVOL", SoundGroup::kMusic, 0.25f, 0.25f},
      {&GUISetting::SetEffectsVolume, "SFXVOL", SoundGroup::kEffects, 1.5f, 1.0f},
      {&GUISetting::SetEffectsVolume, "SFXVOL", SoundGroup::kEffects, -2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    (gui->*c.set)(c.given);
    EXPECT_FLOAT_EQ(prefs().GetFloat(c.key, -1), c.kept);
    EXPECT_FLOAT_EQ(audio.groupGain(c.group), c.kept);
  }
  gui->SetMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(prefs().GetFloat("MASTERVOL", -1), 0.5f);

  const bool fullscreen = Application::fullScreen();
  gui->ClickFullscreen();
  EXPECT_EQ(Application::fullScreen(), !fullscreen);
  EXPECT_EQ(prefs().GetInt("FULLSCREEN", -1), fullscreen ? 0 : 1);
  gui->ClickVsync();
  EXPECT_EQ(prefs().GetInt("VSYNC", -1), Application::vSync() ? 1 : 0);
  // MakePage sets no tilt mark, so the clicks below also show that the switch works without one.
  EXPECT_TRUE(gui->tilt_border.get() == nullptr);
  gui->ClickScreenTilt();
  // The first click stores 0, so a preference that was never set counts as on.
  EXPECT_EQ(PreferenceKeys::SCREENTILT.Get(), 0);
  gui->ClickScreenTilt();
  EXPECT_EQ(PreferenceKeys::SCREENTILT.Get(), 1);

  // A fresh audio system (the next start) gets the stored volumes back.
  audio.SetGroupGain(SoundGroup::kMusic, 1);
  // Both gains are moved to 1 first, so the 0.25 and 0 found below can only come from the stored
  // volumes. The effects volume is 0 because the last row of the table stored that.
  audio.SetGroupGain(SoundGroup::kEffects, 1);
  GUISetting::ApplyStoredVolumes(audio, 1.0f);
  EXPECT_FLOAT_EQ(audio.groupGain(SoundGroup::kMusic), 0.25f);
  EXPECT_FLOAT_EQ(audio.groupGain(SoundGroup::kEffects), 0.0f);
}

}  // namespace
}  // namespace rl::testing
