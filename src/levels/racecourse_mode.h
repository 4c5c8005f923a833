#pragma once
// The timed run of a forest racecourse, on the map's flow object: whole seconds from the start
// line to the finish line on a one-second timer, a coin bonus by time band less ten coins per
// damage point, pause, continue, restart, main, and the run's time sent to the map's board.
//
// Game events (raised on the main thread, only while someone listens):
//   _OnPause      the run is paused: vehicles hold their brakes and silence their rpm
//   _OnContunie   the run continues ("continue"; the spelling is the event's name)
//
// Start (once): carDamage = 0, the timer is made (stopped) on the engine's time source, so a fast
// headless run counts game seconds, and the band labels read "60 s: 1,500" (the RACE_BAND text).
// While enabled it listens to the start and finish lines, the vehicle's damage and recoveries,
// and the kit's sign-in status; disabling stops and releases the timer.
//
// Threads: the timer's tick runs on the timer's worker and only sets timeEnter and advances
// bonusCount (both atomic); everything else is the main thread's. Stop() hands out the ticks
// already due before it returns, so at the finish bonusCount is exactly the whole seconds run.
//
// The run's time:
// - the clock starts at the start line and stops at the finish, a pause or when disabled; a
//   continue starts it again only while the run is under way, so a pause before the start line
//   does not start the clock early. A restarted timer begins a fresh second: the part of a
//   second before a pause is not counted.
// - each recovery adds its cost (VehicleRecovery._OnRecover) in seconds.
// - a finish reached without crossing the start line is not a timed run: it pays the bonus of
//   a run slower than every band, shows no time and sends no score (the line is logged).
//
// Finish: successTimeLB "<n> s" (RACE_SECONDS), the counter hidden, the finish panel shown,
// controls and buttons hidden, and from then on ClickPause (the pause key too) does nothing;
// damageLB "-<carDamage x 10>", bonusLB "+<band bonus>", totalLB the bonus less the penalty,
// booked once on the "DATABASE" GameDB (negative totals lower the balance).
//
// SendScore: "WAIT"; signed out: the kit's sign-in starts and the status notification carries on
// (signed in with the run finished sends; signed in before the finish reads "SEND SCORE"; any
// other status "ERROR"). Signed in: bonusCount x 10 goes to the board scoreType names through
// LeaderboardManager, "OK", and the button is tinted grey. Boards take scores on phones only
// (LeaderboardManager); elsewhere the label says the score stays on this device
// ("SCORE_PHONE_ONLY") instead of claiming it went out. Without a kit at all: "ERROR".
//
// The run is recorded from the scene's start however the map was reached (from the garage or
// as the first scene): Start asks the engine's InputRecorder for it, naming the vehicle and the
// settings the run reads (RunSettings). SaveReplay (the finish panel's "Save replay") hands the
// recording of the run so far to the recorder, which writes it at the end of the frame, with
// the state hash it ends on, crash-safely to <data>/replays/<scene>_<date>_<time>.replay;
// `ridgeline --replay FILE` plays it back to the same state. The label reads REPLAY_SAVED
// once the file is written, REPLAY_NOT_SAVED when it cannot be (no recording, a disk error).

// The pause key (escape, the phone's back key) pauses in every frame it goes down, until the
// finish.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/game_event.h"
#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input_recording.h"
#include "platform/engine/reflection.h"
#include "platform/services/game_services.h"
#include "platform/services/periodic_timer.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_sprite.h"

namespace rl {

class Engine;

// Which map's leaderboard receives the score.
enum class ScoreType : int {
  Forest_Map_01 = 0,
  Forest_Map_02 = 1,
  Forest_Map_03 = 2,
  Forest_Map_04 = 3
};

class RacecourseMode : public Behaviour {
 public:
  RL_COMPONENT(RacecourseMode)

  static constexpr int kCoinsPerDamage = 10;
  static constexpr int kSlowestBonus = 500;  // beyond limit_03
  static constexpr int kScorePerSecond = 10;
  static constexpr double kTickMs = 1000;

  static inline GameEvent<RacecourseMode> _OnPause{"RacecourseMode._OnPause"};
  static inline GameEvent<RacecourseMode> _OnContunie{"RacecourseMode._OnContunie"};

  ScoreType scoreType = ScoreType::Forest_Map_01;
  Handle<UILabel> sendScoreLB;
  Handle<UISprite> sendScoreButton;
  Handle<UILabel> saveReplayLB;
  Handle<GameObject> pausePanel, controlPanel, buttonsPanel, successPanel;
  Handle<UILabel> timeLB;
  Handle<UILabel> damageLB, bonusLB, totalLB, successTimeLB;
  Handle<UILabel> limitLb01, limitLb02, limitLb03;
  int limit_01 = 60, limit_02 = 90, limit_03 = 120;  // s, ascending, each inclusive
  int bonus_01 = 1500, bonus_02 = 1000, bonus_03 = 750;

  std::unique_ptr<PeriodicTimer> gameTimer;
  std::atomic<bool> timeEnter{false};
  std::atomic<int> bonusCount{0};  // whole seconds of the run
  int carDamage = 0;
  bool finish = false;

  void ClickPause();
  void ClickContunie();
  void ClickRestart();
  void ClickMain();
  void SendScore();
  void SaveReplay();
  // The file the last SaveReplay wrote; empty when it wrote nothing (or not yet: the file is
  // written at the end of the frame).
  const std::filesystem::path& savedReplay() const { return saved_replay_; }

  // What a racecourse run reads from the player's settings, as they are now: the control style,
  // steering-wheel size, screen tilt and camera, and the tuning and paint of the vehicles in the
  // scene (those stored; a key never stored reads its default in any run).
  static std::vector<RecordedSetting> RunSettings(Engine& engine);
  // Whether a replay may put `setting` back: only the keys RunSettings reads, so a file cannot
  // write anything else into the settings.
  static bool IsRunSetting(const RecordedSetting& setting);

  void StartDedect__OnStartLine();
  void FinishDedect__OnFinishLine();
  void CarDamage__OnDamage(float damage);
  void VehicleRecovery__OnRecover(int seconds);
  void GameServices__OnSignInStatus(SignInStatus status, std::string error);
  void GameTimer_Elapsed(const TimerElapsedEventArgs& e);

  int getBonus() const;
  bool started() const { return started_; }
  // The band caption: "60 s: 1,500" in English, "60 sn: 1.500" in Turkish (RACE_BAND).
  static std::string BandText(int limit, int bonus);
  // A run's time in whole seconds: "75 s" in English, "75 sn" in Turkish (RACE_SECONDS).
  static std::string SecondsText(int64_t seconds);
  // The board id scoreType names.
  static const std::string& Board(ScoreType type);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(TypeBuilder<RacecourseMode>& t) {
    t.Field("scoreType", &RacecourseMode::scoreType)
        .Field("sendScoreLB", &RacecourseMode::sendScoreLB)
        .Field("sendScoreButton", &RacecourseMode::sendScoreButton)
        .Field("saveReplayLB", &RacecourseMode::saveReplayLB)
        .Field("pausePanel", &RacecourseMode::pausePanel)
        .Field("controlPanel", &RacecourseMode::controlPanel)
        .Field("buttonsPanel", &RacecourseMode::buttonsPanel)
        .Field("successPanel", &RacecourseMode::successPanel)
        .Field("timeLB", &RacecourseMode::timeLB)
        .Field("damageLB", &RacecourseMode::damageLB)
        .Field("bonusLB", &RacecourseMode::bonusLB)
        .Field("totalLB", &RacecourseMode::totalLB)
        .Field("successTimeLB", &RacecourseMode::successTimeLB)
        .Field("limitLb01", &RacecourseMode::limitLb01)
        .Field("limitLb02", &RacecourseMode::limitLb02)
        .Field("limitLb03", &RacecourseMode::limitLb03)
        .Field("limit_01", &RacecourseMode::limit_01, "s")
        .Field("limit_02", &RacecourseMode::limit_02, "s")
        .Field("limit_03", &RacecourseMode::limit_03, "s")
        .Field("bonus_01", &RacecourseMode::bonus_01, "coins")
        .Field("bonus_02", &RacecourseMode::bonus_02, "coins")
        .Field("bonus_03", &RacecourseMode::bonus_03, "coins")
        .Field("carDamage", &RacecourseMode::carDamage, "damage points")
        .Field("finish", &RacecourseMode::finish)
        .Method("ClickPause", &RacecourseMode::ClickPause)
        .Method("ClickContunie", &RacecourseMode::ClickContunie)
        .Method("ClickRestart", &RacecourseMode::ClickRestart)
        .Method("ClickMain", &RacecourseMode::ClickMain)
        .Method("SendScore", &RacecourseMode::SendScore)
        .Method("SaveReplay", &RacecourseMode::SaveReplay)
        .Method("StartDedect__OnStartLine", &RacecourseMode::StartDedect__OnStartLine)
        .Method("FinishDedect__OnFinishLine", &RacecourseMode::FinishDedect__OnFinishLine);
  }

 private:
  void Subscribe();
  void Unsubscribe();
  void ReleaseTimer();
  void StartClock();
  void StopClock();
  void Report();

  bool started_ = false;  // the start line was crossed
  bool paused_ = false;
  std::filesystem::path saved_replay_;
  bool saving_ = false;  // a SaveReplay waits for the frame's end
};

}  // namespace rl
