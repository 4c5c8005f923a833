/*
 * Times one drive from the start line to the finish and turns it into coins, a leaderboard score
 * and, on request, a replay file. Static events from the lines, the vehicle and the sign-in
 * service drive it: the start line starts the clock, recoveries add seconds, damage adds up, and
 * the finish freezes the count and books the payout. The seconds live in bonusCount, which the
 * timer's worker and the main thread both advance, while timeEnter tells Update that the counter
 * label is out of date. The flags started_, paused_ and finish decide which handlers still act.
 * Sending a score and saving a replay both end in later callbacks, so their labels read "WAIT" in
 * between.
 */
#include "levels/racecourse_mode.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>

#include "core/log.h"
#include "core/mathf.h"
#include "core/number_format.h"
#include "garage/game_db.h"
#include "levels/finish_dedect.h"
#include "levels/scene_loader.h"
#include "levels/start_dedect.h"
#include "online/leaderboard_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/input_recorder.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/state_hasher.h"
#include "platform/store/preference_store.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_handles.h"
#include "vehicle/car_color_palet.h"
#include "vehicle/car_damage.h"
#include "vehicle/mechanic_tuning.h"
#include "vehicle/vehicle_recovery.h"

namespace rl {
namespace {

// Replaces each "{0}" with `a`, then each "{1}" with `b`: "{0} s: {1}" with "60" and "1,500" gives
// "60 s: 1,500". A mark the translation leaves out is simply not filled, so languages may order or
// drop them freely.
std::string Fill(std::string text, const std::string& a, const std::string& b) {
  for (const auto& [mark, value] : {std::pair{"{0}", a}, std::pair{"{1}", b}}) {
    const std::string m = mark;
    // The search resumes behind the inserted value, so a value that contains its own mark cannot
    // loop forever.
    for (size_t p = text.find(m); p != std::string::npos; p = text.find(m, p + value.size()))
      text.replace(p, m.size(), value);
  }
  return text;
}

}  // namespace

std::string RacecourseMode::BandText(int limit, int bonus) {
  // The coins grouped as the language writes thousands ("3,000", "3.000"); 0 reads "0".
  const std::string coins =
      bonus == 0 ? "0" : FormatGrouped(bonus, Localization::Get("GROUP_SEPARATOR"));
  return Fill(Localization::Get("RACE_BAND"), std::to_string(limit), coins);
}

// The text has one value only; a "{1}" in a translation would be replaced by nothing.
std::string RacecourseMode::SecondsText(int64_t seconds) {
  return Fill(Localization::Get("RACE_SECONDS"), std::to_string(seconds), "");
}

// Forest_Map_01 shares the final return with values outside the enum, so a bad number in scene
// data still yields a valid reference.
const std::string& RacecourseMode::Board(ScoreType type) {
  switch (type) {
    case ScoreType::Forest_Map_02:
      return LeaderboardManager::LD_Forest_Map_02;
    case ScoreType::Forest_Map_03:
      return LeaderboardManager::LD_Forest_Map_03;
    case ScoreType::Forest_Map_04:
      return LeaderboardManager::LD_Forest_Map_04;
    case ScoreType::Forest_Map_01:
      break;
  }
  return LeaderboardManager::LD_Forest_Map_01;
}

// Without an engine there is no timer and no recording, but the band labels are still filled. The
// timer is made here and left stopped; StartClock sets it going.
void RacecourseMode::Start() {
  carDamage = 0;
  if (Engine* engine = Engine::Current()) {
    gameTimer = std::make_unique<PeriodicTimer>(
        engine->time_source(), kTickMs, true,
        [this](const TimerElapsedEventArgs& e) { GameTimer_Elapsed(e); });
    // The vehicle loader on this object has spawned the vehicle by now.
    if (InputRecorder* recorder = engine->GetSystem<InputRecorder>())
      recorder->RecordScene(SceneLoader::active_car.get(), RunSettings(*engine));
  }
  SetText(limitLb01, BandText(limit_01, bonus_01));
  SetText(limitLb02, BandText(limit_02, bonus_02));
  SetText(limitLb03, BandText(limit_03, bonus_03));
}

void RacecourseMode::OnEnable() {
  Subscribe();
}

void RacecourseMode::OnDisable() {
  Unsubscribe();
  ReleaseTimer();
}

void RacecourseMode::Subscribe() {
  StartDedect::_OnStartLine.Add(this, &RacecourseMode::StartDedect__OnStartLine);
  FinishDedect::_OnFinishLine.Add(this, &RacecourseMode::FinishDedect__OnFinishLine);
  CarDamage::_OnDamage.Add(this, &RacecourseMode::CarDamage__OnDamage);
  VehicleRecovery::_OnRecover.Add(this, &RacecourseMode::VehicleRecovery__OnRecover);
  GameServices::_OnSignInStatus.Add(this, &RacecourseMode::GameServices__OnSignInStatus);
}

// The events are static and outlive this component, so each Add in Subscribe needs its matching
// Remove here.
void RacecourseMode::Unsubscribe() {
  StartDedect::_OnStartLine.Remove(this, &RacecourseMode::StartDedect__OnStartLine);
  FinishDedect::_OnFinishLine.Remove(this, &RacecourseMode::FinishDedect__OnFinishLine);
  CarDamage::_OnDamage.Remove(this, &RacecourseMode::CarDamage__OnDamage);
  VehicleRecovery::_OnRecover.Remove(this, &RacecourseMode::VehicleRecovery__OnRecover);
  GameServices::_OnSignInStatus.Remove(this, &RacecourseMode::GameServices__OnSignInStatus);
}

void RacecourseMode::ReleaseTimer() {
  // The destructor drops ticks not yet handed out, and joins the worker before `this` can go.
  gameTimer.reset();
}

// gameTimer is null before Start, without an engine and after OnDisable; the clock calls then do
// nothing.
void RacecourseMode::StartClock() {
  if (gameTimer) gameTimer->Start();
}

void RacecourseMode::StopClock() {
  if (gameTimer) gameTimer->Stop();
}

void RacecourseMode::GameTimer_Elapsed(const TimerElapsedEventArgs&) {
  // Worker thread: atomics only.
  timeEnter.store(true, std::memory_order_release);
  // An atomic add, because VehicleRecovery__OnRecover adds to the same counter from the main
  // thread; a separate load and store could lose one of the two.
  bonusCount.fetch_add(1, std::memory_order_acq_rel);
}

void RacecourseMode::Update() {
  // The exchange reads and clears the flag in one step, so a tick landing just after it raises the
  // flag again for the next frame. The label is rewritten only when the count was touched.
  if (timeEnter.exchange(false, std::memory_order_acq_rel))
    SetText(timeLB, std::to_string(bonusCount.load(std::memory_order_acquire)));
  if (Input::GetActionDown(InputAction::kPause)) ClickPause();
}

// Only the first crossing counts. One made while paused is remembered in started_, and
// ClickContunie then starts the clock.
void RacecourseMode::StartDedect__OnStartLine() {
  if (started_ || finish) return;
  started_ = true;
  if (!paused_) StartClock();
}

void RacecourseMode::ClickPause() {
  if (finish) return;  // the finish panel is up: continuing would bring the controls back
  _OnPause.Raise();
  paused_ = true;
  StopClock();
  Show(controlPanel, false);
  Show(pausePanel, true);
  Show(buttonsPanel, false);
}

void RacecourseMode::ClickContunie() {
  _OnContunie.Raise();
  paused_ = false;
  if (started_ && !finish) StartClock();
  Show(controlPanel, true);
  Show(pausePanel, false);
  Show(buttonsPanel, true);
}

void RacecourseMode::ClickRestart() {
  SceneLoader::RestartLevel();
}

void RacecourseMode::ClickMain() {
  SceneLoader::GoMain();
}

void RacecourseMode::CarDamage__OnDamage(float damage) {
  // Summed in 64 bits and then clamped, so huge damage cannot wrap to a negative number and turn
  // the penalty into a reward. Each hit is rounded by itself: two hits of 0.4 add nothing.
  carDamage = mathf::SaturateToInt(int64_t{carDamage} + mathf::RoundToInt(damage));
}

void RacecourseMode::VehicleRecovery__OnRecover(int seconds) {
  if (finish || seconds <= 0) return;
  bonusCount.fetch_add(seconds, std::memory_order_acq_rel);
  // Raising the flag by hand shows the added seconds at the next Update, even while the clock is
  // stopped and no tick would do it.
  timeEnter.store(true, std::memory_order_release);
}

// The first band that fits wins, which is why the limits must ascend. With the default fields 60 s
// pays 1500, 61 s pays 1000, 120 s pays 750 and 121 s pays 500.
int RacecourseMode::getBonus() const {
  if (!started_) return kSlowestBonus;
  const int run = bonusCount.load(std::memory_order_acquire);
  if (run <= limit_01) return bonus_01;
  if (run <= limit_02) return bonus_02;
  if (run <= limit_03) return bonus_03;
  return kSlowestBonus;
}

void RacecourseMode::FinishDedect__OnFinishLine() {
  if (finish) return;
  // Set before anything else, so crossing the line again cannot book the coins twice.
  finish = true;
  StopClock();
  // Read only after StopClock, which hands out the ticks already due; read earlier, the count
  // could be a second short.
  const int run = bonusCount.load(std::memory_order_acquire);
  if (!started_)
    Log::Warning("RacecourseMode: finish without the start line; the run is not timed");
  SetText(successTimeLB, started_ ? SecondsText(run) : "--");
  if (UILabel* counter = timeLB.get()) counter->gameObject()->SetActive(false);
  Show(successPanel, true);
  Show(buttonsPanel, false);
  Show(controlPanel, false);

  // 64 bits, since carDamage may sit at the int maximum and is multiplied by ten. Example: 120
  // damage points cost 1200, so a 1000 coin band ends at a total of -200.
  const int64_t penalty = int64_t{carDamage} * kCoinsPerDamage;
  const int bonus = getBonus();
  const int total = mathf::SaturateToInt(int64_t{bonus} - penalty);
  SetText(damageLB, "-" + std::to_string(penalty));
  SetText(bonusLB, "+" + std::to_string(bonus));
  SetText(totalLB, std::to_string(total));
  if (GameDB* db = GameDB::instance.get()) {
    db->_AddCoin(total);
  } else {
    Log::Warning("RacecourseMode: no GameDB on \"DATABASE\"; the run's " + std::to_string(total) +
                 " coins are not booked");
  }
  // SendScore returns at once for such a run, so this text stays on the button.
  if (!started_) SetText(sendScoreLB, Localization::Get("SCORE_UNTIMED"));
}

namespace {

// The setting families a run reads, by key suffix: tuning under the vehicle's KEY, paint under
// the vehicle's name.
constexpr std::string_view kTuningSuffixes[] = {"wheelRadius", "springLength", "springStrength",
                                                "wheelOfset"};
constexpr std::string_view kPaintSuffix = "_BaseColor";
// RunSettings and IsRunSetting share these lists, so a key added here is both recorded and
// accepted from a replay. These keys are stored as ints.
constexpr std::string_view kFixedKeys[] = {"CONTROL", "WSIZE", "SCREENTILT", "CAM"};

}  // namespace

std::vector<RecordedSetting> RacecourseMode::RunSettings(Engine& engine) {
  std::vector<RecordedSetting> out;
  const PreferenceStore* store = engine.GetSystem<PreferenceStore>();
  if (!store) return out;
  const auto add = [&](const std::string& key, RecordedSetting::Kind kind) {
    if (!store->HasKey(key)) return;
    // Two components can lead to the same key, for example two vehicles with one tuning KEY; the
    // setting is recorded once.
    for (const RecordedSetting& s : out)
      if (s.key == key) return;
    RecordedSetting& s = out.emplace_back();
    s.key = key;
    s.kind = kind;
    if (kind == RecordedSetting::Kind::kInt) s.int_value = store->GetInt(key);
    if (kind == RecordedSetting::Kind::kFloat) s.float_value = store->GetFloat(key);
  };
  for (const std::string_view key : kFixedKeys) add(std::string(key), RecordedSetting::Kind::kInt);
  // A tuning key is the KEY directly followed by the suffix, with no separator: KEY "A" reads
  // "AwheelRadius".
  for (const MechanicTuning* tuning : engine.FindObjectsOfType<MechanicTuning>())
    for (const std::string_view suffix : kTuningSuffixes)
      add(tuning->MDefault.KEY + std::string(suffix), RecordedSetting::Kind::kFloat);
  for (const CarColorPalet* paint : engine.FindObjectsOfType<CarColorPalet>())
    add(paint->gameObject()->name() + std::string(kPaintSuffix), RecordedSetting::Kind::kInt);
  return out;
}

// Name and kind must both fit: "CAM" passes as an int but not as a float. A paint key also needs
// something before its suffix, so "_BaseColor" alone is refused.
bool RacecourseMode::IsRunSetting(const RecordedSetting& s) {
  const std::string_view key = s.key;
  if (s.kind == RecordedSetting::Kind::kInt) {
    for (const std::string_view fixed : kFixedKeys)
      if (key == fixed) return true;
    return key.size() > kPaintSuffix.size() && key.ends_with(kPaintSuffix);
  }
  if (s.kind == RecordedSetting::Kind::kFloat)
    for (const std::string_view suffix : kTuningSuffixes)
      if (key.ends_with(suffix)) return true;
  return false;
}

void RacecourseMode::SaveReplay() {
  if (saving_) return;  // a second press before the frame's end would name the same file
  // Cleared first, so savedReplay() does not name an older file when this save fails.
  saved_replay_.clear();
  Engine* engine = Engine::Current();
  InputRecorder* recorder = engine ? engine->GetSystem<InputRecorder>() : nullptr;
  const InputRecording* recording = recorder ? recorder->scene_recording() : nullptr;
  if (!finish || !recording) {
    SetText(saveReplayLB, Localization::Get("REPLAY_NOT_SAVED"));
    return;
  }
  // `engine` cannot be null from here on: a recording is only found through it.
  const std::filesystem::path folder = engine->settings().data_dir / "replays";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  const std::string stem = recording->scene + "_" + stamp;
  // The error_code overloads report disk trouble without throwing. When exists() fails it returns
  // false, which also ends the search for a free name below.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path file = folder / (stem + ".replay");
  // Two saves in one second keep both.
  for (int n = 2; std::filesystem::exists(file, ec); ++n)
    file = folder / (stem + "_" + std::to_string(n) + ".replay");
  SetText(saveReplayLB, Localization::Get("WAIT"));
  // The label and the flag are set before KeepScene, so the callback's result has the last word
  // whenever it runs.
  saving_ = true;
  // A handle instead of `this`, because the scene may be left before the file is written. The
  // callback then still logs the outcome but touches no member.
  const Handle<RacecourseMode> self(this);
  recorder->KeepScene(file, [self, file, recorder](bool saved, const std::string& error) {
    RacecourseMode* mode = self.get();
    if (!saved) {
      Log::Error("RacecourseMode: replay not saved: " + error);
    } else if (const InputRecording* kept = recorder->scene_recording()) {
      Log::Info("Replay saved to " + file.string() + " (" + std::to_string(kept->frames.size()) +
                " frames, state hash " + StateHasher::Hex(kept->end_hash) + ")");
    }
    if (!mode) return;
    mode->saving_ = false;
    SetText(mode->saveReplayLB, Localization::Get(saved ? "REPLAY_SAVED" : "REPLAY_NOT_SAVED"));
    if (saved) mode->saved_replay_ = file;
  });
}

void RacecourseMode::SendScore() {
  if (finish && !started_) return;  // an untimed run has no score
  SetText(sendScoreLB, Localization::Get("WAIT"));
  GameServices* kit = GameServices::Find();
  if (!kit) {
    SetText(sendScoreLB, Localization::Get("ERROR"));
    return;
  }
  if (!kit->IsSignedIn()) {
    // The label stays on "WAIT"; GameServices__OnSignInStatus picks up the answer and calls
    // SendScore again once the run is finished.
    kit->SignIn();
    return;
  }
  Report();
}

void RacecourseMode::Report() {
  // Widened before multiplying so a large count cannot overflow; 75 s becomes a score of 750.
  const int64_t score = int64_t{bonusCount.load(std::memory_order_acquire)} * kScorePerSecond;
  // A new ScoreType needs a case here as well as in Board.
  switch (scoreType) {
    case ScoreType::Forest_Map_01:
      LeaderboardManager::Send_Forest_Map_01(score);
      break;
    case ScoreType::Forest_Map_02:
      LeaderboardManager::Send_Forest_Map_02(score);
      break;
    case ScoreType::Forest_Map_03:
      LeaderboardManager::Send_Forest_Map_03(score);
      break;
    case ScoreType::Forest_Map_04:
      LeaderboardManager::Send_Forest_Map_04(score);
      break;
  }
  if (!GameServices::isAndroid()) {
    SetText(sendScoreLB, Localization::Get("SCORE_PHONE_ONLY"));
    return;
  }
  SetText(sendScoreLB, Localization::Get("OK"));
  if (UISprite* button = sendScoreButton.get()) button->color = Color{0.5f, 0.5f, 0.5f, 1};
}

// Acts on any status change, whether or not SendScore asked for the sign-in. After an untimed
// finish SendScore returns early, so a successful sign-in leaves the label as it is.
void RacecourseMode::GameServices__OnSignInStatus(SignInStatus status, std::string) {
  if (status != SignInStatus::kSignedIn) {
    SetText(sendScoreLB, Localization::Get("ERROR"));
  } else if (finish) {
    SendScore();
  } else {
    SetText(sendScoreLB, Localization::Get("SEND_SCORE"));
  }
}

}  // namespace rl
