/*
 * Sends usage telemetry while a session runs; a session starts only with the stored consent on.
 * Start or a change of the setting calls BeginSession, which readies the identifier, the timer and
 * the location lookup; the registration and the periodic refreshes then both go out through Post.
 * session_ gates the sending, and in_flight_ holds the ids of open requests so that EndSession can
 * cancel them. The timer's callback touches TimeFlag alone; the other state has no lock and
 * belongs to the main thread.
 */
#include "online/ganalytics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

#include "core/log.h"
#include "garage/preference_keys.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_manager.h"

namespace rl {
namespace {

// Plain ASCII ranges: the answer does not depend on the locale, and a byte above 127 is not a
// letter.
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

HttpClient* Client() {
  Engine* engine = Engine::Current();
  return engine ? &HttpClient::Ensure(*engine) : nullptr;
}

std::string ActiveSceneName() {
  return SceneManager::GetActiveScene().name;
}

}  // namespace

bool Ganalytics::UsageDataAllowed() {
  return PreferenceKeys::USAGE_DATA.Get() == 1;
}

void Ganalytics::SetUsageDataAllowed(bool allowed) {
  PreferenceKeys::USAGE_DATA.Set(allowed ? 1 : 0);
  Ganalytics* live = Instance.get();
  // Before Start has run, storing the preference is enough, since Start reads it and begins the
  // session itself. A repeated yes leaves a running session alone.
  if (!live || !live->has_started_) return;
  if (allowed && !live->session_) live->BeginSession();
  if (!allowed) live->EndSession();
}

std::string Ganalytics::NewIdentifier() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> byte(0, 255);
  std::array<unsigned, 16> b{};
  for (unsigned& v : b) v = byte(device);
  // Both masks keep the random low bits and fix the high ones: 0xff becomes 0x4f in byte 6 and
  // 0xbf in byte 8.
  b[6] = (b[6] & 0x0f) | 0x40;  // version 4: random
  b[8] = (b[8] & 0x3f) | 0x80;  // RFC 4122 variant
  // 32 hex digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  std::uniform_int_distribution<int> suffix(0, 1983);
  return std::string(text) + std::to_string(suffix(device));
}

std::optional<std::string> Ganalytics::LocationCodeOf(std::string_view reply) {
  if (reply.size() > kMaxLocationReply) return "ERR";
  int piece = 0;
  while (!reply.empty()) {
    const size_t end = reply.find_first_of("\r\n");
    const std::string_view part = reply.substr(0, end);
    // Cuts one character, so a CRLF leaves an empty piece that is skipped uncounted:
    // "x\r\ny\r\nDE" gives x, y and DE, and DE is the code. The last piece has no separator and
    // empties the reply, which ends the loop.
    reply = end == std::string_view::npos ? std::string_view() : reply.substr(end + 1);
    if (part.empty()) continue;
    if (++piece < 3) continue;
    const bool code =
        part.size() >= 2 && part.size() <= 3 && std::all_of(part.begin(), part.end(), IsLetter);
    return code ? std::string(part) : std::string("ERR");
  }
  return std::nullopt;
}

void Ganalytics::Awake() {
  if (Instance && Instance.get() != this) {
    duplicate_ = true;
    GameObject::Destroy(gameObject());
    return;
  }
  Instance.Register(this);
  GameObject::DontDestroyOnLoad(gameObject());
}

void Ganalytics::Start() {
  // A copy marked in Awake must not begin a session, even if Start still reaches it before its
  // object is gone.
  if (duplicate_) return;
  has_started_ = true;
  if (UsageDataAllowed()) BeginSession();
}

void Ganalytics::BeginSession() {
  // Set before the rest because GetLOC returns at once without a session.
  session_ = true;
  GUIDx = PreferenceKeys::GUIDx.Get();
  if (GUIDx.empty()) {
    GUIDx = NewIdentifier();
    PreferenceKeys::GUIDx.Set(GUIDx);
  }
  if (Engine* engine = Engine::Current()) {
    SessionTimer = std::make_unique<PeriodicTimer>(
        engine->time_source(), kRefreshIntervalMs, true,
        [this](const TimerElapsedEventArgs& e) { SessionTimer_Elapsed(e); });
    next_tick_due_ = engine->time_source().Now() + kRefreshIntervalMs / 1000;
    SessionTimer->Start();
  }
  LocationCode = PreferenceKeys::LOCCODE.Get();
  if (LocationCode.empty()) GetLOC();
  // EndSession cancels this call by the same name, so the two strings must stay equal.
  Invoke("InitLive", kRegistrationDelay);
}

void Ganalytics::EndSession() {
  session_ = false;
  SessionTimer.reset();  // joins the worker: no tick comes after this
  // Drops a tick that arrived before the timer was joined. Cleared any earlier, the flag could be
  // set again by the worker and leak into the next session.
  TimeFlag.store(false, std::memory_order_release);
  CancelInvoke("InitLive");
  if (HttpClient* http = Client()) {
    for (const HttpClient::RequestId id : in_flight_) http->Cancel(id);
  }
  in_flight_.clear();
  location_pending_ = false;
  init_waiting_ = false;
  GUIDx.clear();
  LocationCode.clear();
  PreferenceKeys::GUIDx.Set("");
  PreferenceKeys::LOCCODE.Set("");
}

void Ganalytics::Update() {
  // In an accelerated headless run game time can outrun the timer's worker by minutes; the
  // first frame past a tick's moment waits the microseconds it takes the worker to deliver it,
  // so the refresh carries the scene of its moment however fast the frames run.
  if (Engine* engine = Engine::Current(); SessionTimer && engine) {
    const double now = engine->time_source().Now();
    // With the tick due at 600 s and a frame at 1900 s, the timer is flushed once and the due time
    // moves on to 2400 s.
    if (now >= next_tick_due_) {
      SessionTimer->Flush();
      while (next_tick_due_ <= now) next_tick_due_ += kRefreshIntervalMs / 1000;
    }
  }
  // The exchange reads and clears in one step, so a tick set at the same moment is not lost; it
  // also comes first in the test, so the flag is consumed even without a session.
  if (TimeFlag.exchange(false, std::memory_order_acq_rel) && session_) UpdateLive();
}

void Ganalytics::OnDestroy() {
  // The timer's callback captures this, so the timer has to go before the object does.
  SessionTimer.reset();
  Instance.Unregister(this);
}

void Ganalytics::SessionTimer_Elapsed(const TimerElapsedEventArgs&) {
  TimeFlag.store(true, std::memory_order_release);
}

void Ganalytics::Track(HttpClient::RequestId id) {
  in_flight_.push_back(id);
}

void Ganalytics::Untrack(HttpClient::RequestId id) {
  std::erase(in_flight_, id);
}

void Ganalytics::Post(std::string_view path, HttpForm form) {
  HttpClient* http = Client();
  if (!http || !session_) return;
  const std::string url = http->SecureUrl(Application::config(), "hosts.telemetry", path);
  // The id is known only once PostForm returns; the completion runs later, at a drain.
  auto id = std::make_shared<HttpClient::RequestId>(0);
  // The completion may outlive this component, so it holds a handle and resolves it when it runs
  // instead of capturing this.
  const Handle<Ganalytics> self(this);
  *id = http->PostForm(url, std::move(form), [self, id](const HttpResponse&) {
    if (Ganalytics* g = self.get()) g->Untrack(*id);
  });
  Track(*id);
}

void Ganalytics::InitLive() {
  if (location_pending_) {
    // The lookup's completion sees this flag and calls InitLive again, with location_pending_
    // cleared by then. If the reply gave no code, LocationCode is still empty and is sent that
    // way.
    init_waiting_ = true;
    return;
  }
  Post("kx17_init.aspx", {{"LCODE", LocationCode},
                          {"SCENE_NAME", ActiveSceneName()},
                          {"UGUID", GUIDx},
                          {"RPLATFORM", "AND"}});
}

void Ganalytics::UpdateLive() {
  Post("kx17_live.aspx", {{"SCENE_NAME", ActiveSceneName()}, {"UGUID", GUIDx}});
}

void Ganalytics::GetLOC() {
  HttpClient* http = Client();
  if (!http || !session_) return;
  const std::string url = http->SecureUrl(Application::config(), "hosts.location", "/line");
  // Without a location service there is no lookup to fail: nothing is stored.
  if (url.empty()) return;
  auto id = std::make_shared<HttpClient::RequestId>(0);
  const Handle<Ganalytics> self(this);
  *id = http->Get(url, [self, id](const HttpResponse& r) {
    Ganalytics* g = self.get();
    if (!g) return;
    g->Untrack(*id);
    // An answer that arrives after the session ended must not store a code that EndSession has
    // just forgotten.
    if (!g->session_) return;
    g->location_pending_ = false;
    const std::optional<std::string> code =
        r.ok() ? LocationCodeOf(r.body) : std::optional<std::string>("ERR");
    if (code) {
      g->LocationCode = *code;
      PreferenceKeys::LOCCODE.Set(*code);
    }
    if (g->init_waiting_) {
      g->init_waiting_ = false;
      g->InitLive();
    }
  });
  // Set after Get returns, which relies on the completion coming at a later drain: one run inside
  // Get would have its reset overwritten, and the registration would wait on.
  location_pending_ = true;
  Track(*id);
}

}  // namespace rl
