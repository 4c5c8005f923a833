#include "levels/racecourse_mode.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>

#include "core/log.h"
#include "core/mathf.h"
#include "garage/game_db.h"
#include "levels/finish_dedect.h"
#include "levels/scene_loader.h"
#include "levels/start_dedect.h"
#include "online/leaderboard_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/input_recorder.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_handles.h"
#include "vehicle/car_damage.h"
#include "vehicle/vehicle_recovery.h"

namespace rl {
namespace {

std::string Fill(std::string text, const std::string& a, const std::string& b) {
  for (const auto& [mark, value] : {std::pair{"{0}", a}, std::pair{"{1}", b}}) {
    const std::string m = mark;
    for (size_t p = text.find(m); p != std::string::npos; p = text.find(m, p + value.size()))
      text.replace(p, m.size(), value);
  }
  return text;
}

}  // namespace

std::string RacecourseMode::BandText(int limit, int bonus) {
  return Fill(Localization::Get("RACE_BAND"), std::to_string(limit), std::to_string(bonus));
}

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

void RacecourseMode::Start() {
  carDamage = 0;
  if (Engine* engine = Engine::Current()) {
    gameTimer = std::make_unique<PeriodicTimer>(
        engine->time_source(), kTickMs, true,
        [this](const TimerElapsedEventArgs& e) { GameTimer_Elapsed(e); });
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

void RacecourseMode::StartClock() {
  if (gameTimer) gameTimer->Start();
}

void RacecourseMode::StopClock() {
  if (gameTimer) gameTimer->Stop();
}

void RacecourseMode::GameTimer_Elapsed(const TimerElapsedEventArgs&) {
  // Worker thread: atomics only.
  timeEnter.store(true, std::memory_order_release);
  bonusCount.fetch_add(1, std::memory_order_acq_rel);
}

void RacecourseMode::Update() {
  if (timeEnter.exchange(false, std::memory_order_acq_rel))
    SetText(timeLB, std::to_string(bonusCount.load(std::memory_order_acquire)));
  if (Input::GetActionDown(InputAction::kPause)) ClickPause();
}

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
  carDamage = mathf::SaturateToInt(int64_t{carDamage} + mathf::RoundToInt(damage));
}

void RacecourseMode::VehicleRecovery__OnRecover(int seconds) {
  if (finish || seconds <= 0) return;
  bonusCount.fetch_add(seconds, std::memory_order_acq_rel);
  timeEnter.store(true, std::memory_order_release);
}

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
  finish = true;
  StopClock();
  const int run = bonusCount.load(std::memory_order_acquire);
  if (!started_)
    Log::Warning("RacecourseMode: finish without the start line; the run is not timed");
  SetText(successTimeLB, started_ ? std::to_string(run) + "sc" : "--");
  if (UILabel* counter = timeLB.get()) counter->gameObject()->SetActive(false);
  Show(successPanel, true);
  Show(buttonsPanel, false);
  Show(controlPanel, false);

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
  if (!started_) SetText(sendScoreLB, Localization::Get("SCORE_UNTIMED"));
}

const InputRecorder* RacecourseMode::KeepableRecording() {
  Engine* engine = Engine::Current();
  const InputRecorder* recorder = engine ? engine->GetSystem<InputRecorder>() : nullptr;
  if (!recorder || recorder->recording().scene != engine->scenes().active().name) return nullptr;
  return recorder;
}

void RacecourseMode::SaveReplay() {
  saved_replay_.clear();
  const InputRecorder* recorder = finish ? KeepableRecording() : nullptr;
  if (!recorder) {
    SetText(saveReplayLB, Localization::Get("REPLAY_NOT_SAVED"));
    return;
  }
  const Engine& engine = *Engine::Current();
  const std::filesystem::path folder = engine.settings().data_dir / "replays";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  const std::string stem = recorder->recording().scene + "_" + stamp;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path file = folder / (stem + ".replay");
  // Two saves in one second keep both.
  for (int n = 2; std::filesystem::exists(file, ec); ++n)
    file = folder / (stem + "_" + std::to_string(n) + ".replay");
  std::string error;
  if (!recorder->recording().Save(file, &error)) {
    Log::Error("RacecourseMode: replay not saved: " + error);
    SetText(saveReplayLB, Localization::Get("REPLAY_NOT_SAVED"));
    return;
  }
  Log::Info("Replay saved to " + file.string() + " (" +
            std::to_string(recorder->recording().frames.size()) + " frames)");
  SetText(saveReplayLB, Localization::Get("REPLAY_SAVED"));
  saved_replay_ = file;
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
    kit->SignIn();
    return;
  }
  Report();
}

void RacecourseMode::Report() {
  const int64_t score = int64_t{bonusCount.load(std::memory_order_acquire)} * kScorePerSecond;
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
