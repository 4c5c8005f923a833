#pragma once
// Telemetry: tells the game's own server that a copy of the game is being played, in which
// country and in which scene, once 5 s after start and then every ten minutes for as long as
// the game runs. It lives on an object of the first scene and survives every scene change; a
// later copy (another scene's) destroys itself and sends nothing.
//
// Only with the player's consent: the settings page's "Send anonymous usage data" switch
// (preference "USAGE_DATA", off until turned on). While it is off nothing is created, stored or
// sent; turning it on starts a session at once (registration 5 s later), turning it off ends
// the session, cancels what is in flight and forgets the identifier and location code.
//
// What is sent (form POSTs to "hosts.telemetry", https only; replies are not read):
//   "kx17_init.aspx"  LCODE = location code, SCENE_NAME = active scene, UGUID = identifier,
//                     RPLATFORM = "AND"
//   "kx17_live.aspx"  SCENE_NAME, UGUID                                  every 600000 ms
// The identifier ("GUIDx") is a random version-4 GUID, lower case with hyphens, followed by a
// number from 0 to 1983, made once per installation. The location code ("LOCCODE") comes once
// per installation from a GET of "/line" on "hosts.location": the reply split at CR and LF,
// empty pieces dropped, the third piece. A failed lookup stores "ERR" (never retried); a reply
// of fewer than three pieces stores nothing (the next start tries again); a third piece that
// is not 2 or 3 letters, or a reply above kMaxLocationReply bytes, counts as failed.
//
// Threads: the ten-minute timer's notification runs on the timer's worker and only sets
// TimeFlag (atomic); every frame the main thread tests and clears it and sends the refresh, so
// ticks that fall between two frames go out as one refresh with the next frame. The first
// frame past a tick's moment flushes the timer first, so a refresh is never late.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/singleton.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/services/http_client.h"
#include "platform/services/periodic_timer.h"

namespace rl {

class Ganalytics : public Behaviour {
 public:
  RL_COMPONENT(Ganalytics)

  static constexpr double kRefreshIntervalMs = 600000;
  static constexpr float kRegistrationDelay = 5;
  static constexpr size_t kMaxLocationReply = 4096;

  static inline ::rl::Instance<Ganalytics> Instance;  // the first copy, alive

  std::unique_ptr<PeriodicTimer> SessionTimer;  // while a session runs
  std::atomic<bool> TimeFlag{false};            // set by the timer's worker
  std::string LocationCode;
  std::string GUIDx;

  // The player's answer on the settings page; setting it tells the live copy.
  static bool UsageDataAllowed();
  static void SetUsageDataAllowed(bool allowed);

  // A fresh identifier: GUID text + a number 0..1983.
  static std::string NewIdentifier();
  // The code a geolocation reply gives: nullopt when it has fewer than three pieces (nothing
  // is stored), "ERR" when it is too large or its third piece is not 2 or 3 letters.
  static std::optional<std::string> LocationCodeOf(std::string_view reply);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void InitLive();    // sends the registration
  void UpdateLive();  // sends a refresh
  void GetLOC();      // the location lookup
  void SessionTimer_Elapsed(const TimerElapsedEventArgs& e);

  bool session_running() const { return session_; }

  static void Reflect(TypeBuilder<Ganalytics>& t) {
    t.Method("InitLive", &Ganalytics::InitLive)
        .Method("UpdateLive", &Ganalytics::UpdateLive)
        .Method("GetLOC", &Ganalytics::GetLOC);
  }

 private:
  void BeginSession();
  void EndSession();
  void Post(std::string_view path, HttpForm form);
  void Track(HttpClient::RequestId id);
  void Untrack(HttpClient::RequestId id);

  bool duplicate_ = false;
  bool has_started_ = false;
  bool session_ = false;
  double next_tick_due_ = 0;  // time-source seconds of the timer's next tick
  std::vector<HttpClient::RequestId> in_flight_;
  // The registration carries the country: when its moment comes while the lookup is still out
  // (a slow network, or a headless run far faster than real time), it goes when the lookup
  // answers or gives up, which the client's time-outs bound.
  bool location_pending_ = false;
  bool init_waiting_ = false;
};

}  // namespace rl
