/*
 * Checks which links Application::OpenURL lets through and what the application reports about its
 * platform. Each test first builds an Engine and then calls static Application functions, so those
 * calls speak for the engine that is alive at that moment. The table of URLs runs through a
 * replaced url_opener and the captured log, while the headless test keeps the engine's own opener
 * and reads the opened_urls list.
 */
#include "platform/engine/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

struct UrlCase {
  const char* url;
  bool opens;
  const char* refused_scheme;  // named in the log line when refused
};

class OpenUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenUrlTest, OnlyAllowListedSchemesReachTheSystem) {
  Engine engine;
  std::vector<std::string> handed_on;
  // Stands in for the system's opener, so a refused URL can be shown never to have been handed on.
  engine.application().url_opener = [&](const std::string& url) {
    handed_on.push_back(url);
    return true;
  };
  ScopedLogCapture log;
  EXPECT_EQ(Application::OpenURL(GetParam().url), GetParam().opens);
  if (GetParam().opens) {
    EXPECT_EQ(handed_on, std::vector<std::string>{GetParam().url});
  } else {
    EXPECT_TRUE(handed_on.empty());
    EXPECT_TRUE(engine.application().opened_urls.empty());
    EXPECT_TRUE(log.sink().Contains("OpenURL refused: scheme '" +
                                    std::string(GetParam().refused_scheme) + "' is not allowed"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenUrlTest,
    ::testing::Values(UrlCase{"https://example.com/ridgeline", true, ""},
                      UrlCase{"market://details?id=com.tavsel.ridgeline", true, ""},
                      UrlCase{"HTTPS://EXAMPLE.COM", true, ""},
                      UrlCase{"mailto:support@example.com", true, ""},
                      UrlCase{"file:///etc/passwd", false, "file"},
                      UrlCase{"javascript:alert(1)", false, "javascript"},
                      UrlCase{"JavaScript:alert(1)", false, "javascript"},
                      UrlCase{" https://example.com", false, " https"},
                      UrlCase{"intent://scan/#Intent;scheme=zxing;end", false, "intent"},
                      UrlCase{"example.com/no-scheme", false, ""}, UrlCase{"", false, ""}));

TEST(Application, AHeadlessRunRecordsTheLinksItOpens) {
  Engine engine;
  EXPECT_TRUE(Application::OpenURL("https://example.com/a"));
  EXPECT_EQ(engine.application().opened_urls, std::vector<std::string>{"https://example.com/a"});
}

TEST(Application, ReportsThePlatformItWasStartedFor) {
  struct Case {
    RuntimePlatform platform;
    bool mobile;
  };
  for (const Case c : {Case{RuntimePlatform::kDesktop, false},
                       Case{RuntimePlatform::kAndroid, true}, Case{RuntimePlatform::kIOS, true}}) {
    EngineSettings settings;
    settings.platform = c.platform;
    Engine engine(settings);
    EXPECT_EQ(Application::platform(), c.platform);
    EXPECT_EQ(Application::isMobilePlatform(), c.mobile);
    EXPECT_EQ(Application::isEditor(), !c.mobile);
    RuntimePlatform parsed{};
    ASSERT_TRUE(ParseRuntimePlatform(RuntimePlatformName(c.platform), &parsed));
    EXPECT_EQ(parsed, c.platform);
  }
  // Starts from a known value so that a failed parse that still wrote to its output would show.
  RuntimePlatform unchanged = RuntimePlatform::kIOS;
  EXPECT_FALSE(ParseRuntimePlatform("windows", &unchanged));
  EXPECT_EQ(unchanged, RuntimePlatform::kIOS);
}

}  // namespace
}  // namespace rl
