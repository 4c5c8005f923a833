// The game itself, headless, with its hosts pointed at a loopback HTTPS server: the telemetry
// goes out in order only once the player has agreed, the update check always, and nothing to a
// host that is not configured.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "online/https_test_server.h"

namespace rl {
namespace {

namespace fs = std::filesystem;
using Form = std::vector<std::pair<std::string, std::string>>;

class OnlineRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "rl-online-run-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    server_ = std::make_unique<testing::HttpsTestServer>(dir_);
    ASSERT_TRUE(server_->ok());
    auto ok = [](const httplib::Request&, httplib::Response& res) {
      res.set_content("OK", "text/plain");
    };
    server_->routes().Post("/kx17_init.aspx", ok);
    server_->routes().Post("/kx17_live.aspx", ok);
    server_->routes().Get("/line", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("success\nTurkey\nTR\n", "text/plain");
    });
    server_->routes().Get("/kx/kx_update.txt", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("1", "text/plain");
    });
    server_->Start();
    fs::create_directories(dir_ / "config/ridgeline");
    std::ofstream(dir_ / "config/ridgeline/config.json")
        << R"({"hosts": {"telemetry": ")" << server_->Host() << R"(", "update": ")"
        << server_->Host() << R"(", "location": ")" << server_->Host() << R"("}})";
  }
  void TearDown() override {
    server_.reset();
    fs::remove_all(dir_);
  }

  int Run(const fs::path& data, const std::string& seconds) {
    const std::string command = "SSL_CERT_FILE='" + server_->Limits().ca_file +
                                "' XDG_CONFIG_HOME='" + (dir_ / "config").string() + "' " +
                                RL_RIDGELINE + " --headless --seconds " + seconds +
                                " --data-dir '" + data.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (const auto& r : server_->requests()) out.push_back(r.method + " " + r.path);
    return out;
  }

  fs::path dir_;
  std::unique_ptr<testing::HttpsTestServer> server_;
};

TEST_F(OnlineRunTest, TelemetryGoesOutOnlyWithConsentAndInOrder) {
  // 1700 s of game time: the registration at 5 s, refreshes at 600 s and 1200 s, and time for
  // the last one to arrive before the run ends.
  ASSERT_EQ(Run(dir_ / "no-consent", "1700"), 0);
  server_->WaitForRequests(1);
  EXPECT_EQ(Paths(), std::vector<std::string>{"GET /kx/kx_update.txt"});

  fs::create_directories(dir_ / "consent");
  std::ofstream(dir_ / "consent/prefs.json")
      << R"({"version": 1, "int": {"USAGE_DATA": 1}, "float": {}, "string": {}})";
  ASSERT_EQ(Run(dir_ / "consent", "1700"), 0);
  server_->WaitForRequests(6);
  std::vector<std::string> paths = Paths();
  ASSERT_GE(paths.size(), 3u);
  // The first run's update check, then this run's: its update check and location lookup go out
  // at start in either order.
  std::sort(paths.begin() + 1, paths.begin() + 3);
  EXPECT_EQ(paths, (std::vector<std::string>{"GET /kx/kx_update.txt", "GET /kx/kx_update.txt",
                                             "GET /line", "POST /kx17_init.aspx",
                                             "POST /kx17_live.aspx", "POST /kx17_live.aspx"}));
  const std::vector<testing::RecordedRequest> got = server_->requests();
  ASSERT_GE(got.size(), 4u);
  const testing::RecordedRequest& init = got[3];
  ASSERT_EQ(init.form.size(), 4u);
  EXPECT_EQ(init.form[0], (std::pair<std::string, std::string>{"LCODE", "TR"}));
  EXPECT_EQ(init.form[1], (std::pair<std::string, std::string>{"SCENE_NAME", "Main"}));
  EXPECT_EQ(init.form[2].first, "UGUID");
  EXPECT_TRUE(std::regex_match(init.form[2].second, std::regex("[0-9a-f-]{36}[0-9]{1,4}")));
  EXPECT_EQ(init.form[3], (std::pair<std::string, std::string>{"RPLATFORM", "AND"}));
}

}  // namespace
}  // namespace rl
