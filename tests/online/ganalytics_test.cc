/*
 * Drives the telemetry component through an engine, a preference file and the curl client against
 * a loopback HTTPS server, and checks which requests arrive, in what order and with which fields.
 * Run() starts the game, Play() advances game time, and Settle() lets wall time pass with game
 * time standing still, so that replies reach the game. Preferences outlive each Run() within a
 * test, and so does the server's record of requests, so later counts include earlier runs. The
 * expected timeline is a location lookup at the start, the registration at 5 s of game time, then
 * refreshes about 10 minutes apart.
 */
#include "online/ganalytics.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/log.h"
#include "garage/preference_keys.h"
#include "online/gui_usage_data.h"
#include "online/https_test_server.h"
#include "platform/engine/config.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_manager.h"
#include "platform/services/curl_http_transport.h"
#include "platform/services/http_client.h"
#include "platform/services/scripted_http_transport.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Form = std::vector<std::pair<std::string, std::string>>;

// The tests need these scenes only for their names, which the requests carry, so an empty object
// list is enough to load them.
nlohmann::json EmptyScene() {
  return nlohmann::json{{"objects", nlohmann::json::array()}};
}

// A game on a temp data folder whose telemetry talks to a loopback HTTPS server.
class GanalyticsTest : public ::testing::Test {
 protected:
  // The folder has to exist before the server, which writes its certificate and key there, and the
  // routes are set before Start() because requests are then handled on another thread.
  void SetUp() override {
    // mkdtemp() replaces the X characters in place and creates the folder, so the real path is
    // read back from the string afterwards.
    std::string templ = (fs::temp_directory_path() / "rl-telemetry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    server_ = std::make_unique<testing::HttpsTestServer>(dir_);
    ASSERT_TRUE(server_->ok()) << "no test certificate (is the openssl command there?)";
    server_->routes().Post("/kx17_init.aspx", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("OK", "text/plain");
    });
    server_->routes().Post("/kx17_live.aspx", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("OK", "text/plain");
    });
    // The handler reads the two members at each request, so a test can change the answer between
    // runs without a new route.
    server_->routes().Get("/line", [this](const httplib::Request&, httplib::Response& res) {
      res.status = location_status_;
      res.set_content(location_reply_, "text/plain");
    });
    server_->Start();
  }
  // The engine goes first because its HTTP client may still be talking to the server; the folder
  // goes last because both keep files in it.
  void TearDown() override {
    engine_.reset();
    server_.reset();
    fs::remove_all(dir_);
  }

  // A new run of the game on the same data folder, with the hosts configured.
  void Run(bool consent, const std::string& location_host = "") {
    // Assigning the new engine alone would build it while the old one was still alive; the reset
    // keeps two engines from having the same folder open.
    engine_.reset();
    EngineSettings settings;
    settings.data_dir = dir_;
    engine_ = std::make_unique<Engine>(settings);
    PreferenceStore::Install(*engine_, dir_ / "prefs.json");
    engine_->application().config = Config::FromJson(
        {{"hosts",
          {{"telemetry", server_->Host()},
           {"location", location_host.empty() ? server_->Host() : location_host}}}});
    // The limits name the server's own certificate as the CA file. Without that the client would
    // reject the self-signed certificate.
    HttpClient::Install(*engine_, std::make_unique<CurlHttpTransport>(server_->Limits()));
    for (const char* name : {"Menu", "Level", "Race"})
      engine_->scenes().Register(name, EmptyScene());
    ASSERT_TRUE(engine_->scenes().LoadNow("Menu"));
    // Consent is stored before the component exists, so its first frame already sees it. False
    // leaves the stored value as it is: after a Run(true) on the same folder, consent would still
    // be given.
    if (consent) PreferenceKeys::USAGE_DATA.Set(1);
    telemetry_ = engine_->CreateGameObject("Telemetry")->AddComponent<Ganalytics>();
    frames_over_20ms_ = 0;
    longest_frame_ = {};
  }

  // Runs game time forward in frames of 0.1 s, measuring each frame's wall time.
  void Play(double seconds) {
    // Adding 0.5 before the cast rounds to the nearest frame, so a product just below a whole
    // number does not lose one: Play(4.9) runs 49 frames.
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) Frame(0.1f);
  }
  void Frame(float dt) {
    const auto begin = Clock::now();
    engine_->Frame(dt);
    const auto took = Clock::now() - begin;
    longest_frame_ = std::max(longest_frame_, took);
    if (took > std::chrono::milliseconds(20)) ++frames_over_20ms_;
  }
  // Plays frames of no game time until `count` requests have arrived and been answered.
  bool Settle(size_t count) {
    // The server can have recorded a request before the game has received its answer, so a second
    // loop runs frames until nothing is pending, for at most 50 rounds. The result says only that
    // at least `count` arrived; tests that need an exact number compare Paths() or the size as
    // well.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (server_->requests().size() < count && Clock::now() < deadline) {
      Frame(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 50 && engine_->GetSystem<HttpClient>()->pending() > 0; ++i) {
      Frame(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return server_->requests().size() >= count;
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (const auto& r : server_->requests()) out.push_back(r.method + " " + r.path);
    return out;
  }

  fs::path dir_;
  std::unique_ptr<testing::HttpsTestServer> server_;
  std::unique_ptr<Engine> engine_;
  // Belongs to the current engine, so the pointer is good only until the next Run() or TearDown()
  // resets that engine.
  Ganalytics* telemetry_ = nullptr;
  std::string location_reply_ = "success\nTurkey\nTR\n";
  int location_status_ = 200;
  Clock::duration longest_frame_{};
  int frames_over_20ms_ = 0;
};

TEST_F(GanalyticsTest, RegistrationAndRefreshesCarryTheirFieldsAndTheSceneOfTheirMoment) {
  Run(true);
  // Stops one frame short of 5 s, so the lookup must be out already and the registration must not.
  Play(4.9);
  const std::string id = PreferenceKeys::GUIDx.Get();
  // A version 4 UUID (the fixed 4, then one of 8, 9, a or b) followed directly by a decimal number
  // without leading zeros. The pattern lets the number reach 1999; the identifier test at the end
  // checks the tighter bound.
  EXPECT_TRUE(std::regex_match(
      id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"
                     "(0|[1-9][0-9]{0,2}|1[0-9]{3})")))
      << id;
  ASSERT_TRUE(Settle(1));
  EXPECT_EQ(Paths(), std::vector<std::string>{"GET /line"}) << "registration before 5 s";
  EXPECT_EQ(PreferenceKeys::LOCCODE.Get(), "TR");
  // Brings game time to 5.4 s, past the registration.
  Play(0.5);
  ASSERT_TRUE(Settle(2));
  // The level opens at 5 minutes and the racecourse at 15: each refresh names its moment's.
  Play(294.6);  // 5 minutes in
  ASSERT_TRUE(engine_->scenes().LoadNow("Level"));
  Play(600);
  ASSERT_TRUE(engine_->scenes().LoadNow("Race"));
  Play(600);  // 25 minutes in all
  ASSERT_TRUE(Settle(4)) << ::testing::PrintToString(Paths());
  Play(1);
  const std::vector<testing::RecordedRequest> got = server_->requests();
  ASSERT_EQ(Paths(), (std::vector<std::string>{"GET /line", "POST /kx17_init.aspx",
                                               "POST /kx17_live.aspx", "POST /kx17_live.aspx"}));
  // The form is compared as an ordered list, so the order of the fields counts too. The code is
  // the third line of the location reply.
  EXPECT_EQ(got[1].form,
            (Form{{"LCODE", "TR"}, {"SCENE_NAME", "Menu"}, {"UGUID", id}, {"RPLATFORM", "AND"}}));
  EXPECT_EQ(got[2].form, (Form{{"SCENE_NAME", "Level"}, {"UGUID", id}}));
  EXPECT_EQ(got[3].form, (Form{{"SCENE_NAME", "Race"}, {"UGUID", id}}));
  EXPECT_TRUE(telemetry_->gameObject() != nullptr);
  // The network never held a frame up.
  std::cout << "longest frame " << std::chrono::duration<double, std::milli>(longest_frame_).count()
            << " ms, " << frames_over_20ms_ << " frames over 20 ms\n";
  EXPECT_LT(longest_frame_, std::chrono::milliseconds(250));

  // The next start keeps the identifier and the code, and does not look the code up again.
  Run(true);
  Play(5.5);
  ASSERT_TRUE(Settle(5));
  Play(0.1);
  const std::vector<testing::RecordedRequest> again = server_->requests();
  // Four requests came from the first run, so a fifth and last one leaves no room for a second
  // lookup.
  ASSERT_EQ(again.size(), 5u);
  EXPECT_EQ(again[4].path, "/kx17_init.aspx");
  EXPECT_EQ(again[4].form,
            (Form{{"LCODE", "TR"}, {"SCENE_NAME", "Menu"}, {"UGUID", id}, {"RPLATFORM", "AND"}}));
}

TEST_F(GanalyticsTest, WithoutConsentNothingIsMadeStoredOrSent) {
  Run(false);
  // Long enough for a registration and two refreshes, had a session been running.
  Play(1300);
  Settle(0);
  EXPECT_TRUE(server_->requests().empty());
  PreferenceStore& prefs = *engine_->GetSystem<PreferenceStore>();
  EXPECT_FALSE(prefs.HasKey("GUIDx"));
  EXPECT_FALSE(prefs.HasKey("LOCCODE"));
  EXPECT_TRUE(telemetry_->GUIDx.empty());
  EXPECT_FALSE(telemetry_->SessionTimer);

  // Turned on in the settings: a session starts at once; turned off: it ends and forgets.
  GameObject* mark = engine_->CreateGameObject("On");
  GUIUsageData* consent = engine_->CreateGameObject("UsageData")->AddComponent<GUIUsageData>();
  consent->on_border = mark;
  // One frame lets the new consent button start and hide its mark to match the stored setting.
  Play(0.1);
  EXPECT_FALSE(mark->activeSelf());
  consent->ClickUsageData();
  EXPECT_TRUE(mark->activeSelf());
  EXPECT_TRUE(telemetry_->session_running());
  // The 5 s to the registration count from the click, not from the start of the game, which is
  // 1300 s old by now.
  Play(5.5);
  ASSERT_TRUE(Settle(2));
  EXPECT_EQ(Paths(), (std::vector<std::string>{"GET /line", "POST /kx17_init.aspx"}));
  EXPECT_FALSE(PreferenceKeys::GUIDx.Get().empty());
  consent->ClickUsageData();
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_FALSE(telemetry_->session_running());
  EXPECT_EQ(PreferenceKeys::GUIDx.Get(), "");
  EXPECT_EQ(PreferenceKeys::LOCCODE.Get(), "");
  EXPECT_FALSE(telemetry_->SessionTimer);
  Play(1300);
  Settle(0);
  EXPECT_EQ(server_->requests().size(), 2u);
  EXPECT_EQ(PreferenceKeys::USAGE_DATA.Get(), 0);
}

TEST_F(GanalyticsTest, LocationRepliesAndFailures) {
  struct Case {
    const char* what;
    std::string reply;
    int status;
    bool unreachable;
    const char* stored;  // "" = nothing stored
  };
  // Empty lines are dropped and the third remaining one is the code: "success", "Turkey", "TR",
  // "34" gives "TR". Two or three letters are accepted. Fewer than three lines store nothing,
  // while a bad code or a failed request stores "ERR".
  const std::vector<Case> cases = {
      {"line format", "success\r\nTurkey\r\nTR\r\n34\r\n", 200, false, "TR"},
      {"empty lines dropped", "\n\nsuccess\n\n\nGermany\n\nDEU", 200, false, "DEU"},
      {"two pieces", "success\n\nTurkey\n", 200, false, ""},
      {"not a code", "success\nTurkey\nT1\n", 200, false, "ERR"},
      {"too long a code", "success\nTurkey\nTURK\n", 200, false, "ERR"},
      {"too large", "a\nb\n" + std::string(5000, 'c'), 200, false, "ERR"},
      {"HTTP error", "success\nTurkey\nTR\n", 500, false, "ERR"},
      {"no network", "", 200, true, "ERR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    location_reply_ = c.reply;
    location_status_ = c.status;
    // Port 9 on loopback: nothing listens, the connection is refused at once.
    Run(true, c.unreachable ? "https://127.0.0.1:9" : "");
    // The previous case's code is still in the preference file and would suppress the lookup, so
    // it is cleared after Run() has installed the store and before the first frame.
    PreferenceKeys::LOCCODE.Set("");  // read when the telemetry starts, at the first frame
    const size_t before = server_->requests().size();
    Play(5.5);
    // With an unreachable location host only the registration gets to the server; otherwise the
    // lookup counts too.
    ASSERT_TRUE(Settle(before + (c.unreachable ? 1 : 2)));
    // A refused connection never shows in the server's count, so its outcome is awaited here, for
    // about a second at most. The "two pieces" case stays empty and leaves the loop once nothing
    // is pending.
    for (int i = 0; i < 200 && PreferenceKeys::LOCCODE.Get().empty() &&
                    engine_->GetSystem<HttpClient>()->pending() > 0;
         ++i) {
      Frame(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(PreferenceKeys::LOCCODE.Get(), c.stored);
  }
  // "ERR" stays: no later start asks again, and the registration carries it.
  const size_t before = server_->requests().size();
  Run(true);
  Play(5.5);
  ASSERT_TRUE(Settle(before + 1));
  const std::vector<testing::RecordedRequest> got = server_->requests();
  // Exactly one more request means the registration came without a lookup.
  ASSERT_EQ(got.size(), before + 1);
  EXPECT_EQ(got.back().path, "/kx17_init.aspx");
  EXPECT_EQ(got.back().form.front(), (std::pair<std::string, std::string>{"LCODE", "ERR"}));
}

TEST_F(GanalyticsTest, ASecondCopyRemovesItselfAndSendsNothing) {
  Run(true);
  GameObject* later = engine_->CreateGameObject("Telemetry");
  Ganalytics* copy = later->AddComponent<Ganalytics>();
  EXPECT_EQ(Ganalytics::Instance.get(), telemetry_);
  // Checked before any frame runs: the copy gives way as soon as it is added.
  EXPECT_TRUE(copy->destroyed());
  Play(5.5);
  ASSERT_TRUE(Settle(2));
  Play(1);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"GET /line", "POST /kx17_init.aspx"}));
  // The first copy survives a scene change.
  ASSERT_TRUE(engine_->scenes().LoadNow("Level"));
  Play(0.1);
  EXPECT_EQ(Ganalytics::Instance.get(), telemetry_);
}

TEST_F(GanalyticsTest, PlainHttpHostsAreRefusedWithOneLogLine) {
  ScopedLogCapture log;
  Run(true);
  // Replaced after Run() but before the first frame, so no request is ever made with the HTTPS
  // hosts.
  engine_->application().config = Config::FromJson(
      {{"hosts", {{"telemetry", server_->PlainHost()}, {"location", server_->PlainHost()}}}});
  Play(1205);  // the registration and two refreshes
  Settle(0);
  // Gives a request wrongly sent time to arrive before the record is checked for being empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Play(0.1);
  EXPECT_TRUE(server_->requests().empty());
  // Three sends need this host during the run, yet the line may appear only once.
  EXPECT_EQ(log.sink().Count("HTTP: hosts.telemetry is not an https:// host; it is not used"), 1);
  EXPECT_EQ(log.sink().Count("HTTP: hosts.location is not an https:// host; it is not used"), 1);
  // A refused host leaves the code empty, unlike a failed request, which stores "ERR".
  EXPECT_EQ(PreferenceKeys::LOCCODE.Get(), "");
}

TEST(GanalyticsIdentifierTest, IdentifiersDifferAndTheirNumberStaysInRange) {
  std::vector<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = Ganalytics::NewIdentifier();
    // 36 characters of UUID plus one to four digits.
    ASSERT_GE(id.size(), 37u);
    ASSERT_LE(id.size(), 40u);
    EXPECT_EQ(id[8], '-');
    const int number = std::stoi(id.substr(36));
    EXPECT_TRUE(number >= 0 && number <= 1983) << id;
    // Only the UUID part is compared, so a differing number at the end cannot hide a repeat.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), id.substr(0, 36)), seen.end());
    seen.push_back(id.substr(0, 36));
  }
}

}  // namespace
}  // namespace rl
