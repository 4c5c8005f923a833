// The update notices and the rating prompts: the version check against a loopback HTTPS update
// server (newer, equal, garbage and hostile answers), the downloaded picture's caps, the
// counters, and the rating reward paid once even when the game is killed mid-way.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "garage/game_db.h"
#include "garage/game_db_fixture.h"
#include "garage/preference_keys.h"
#include "online/gui_mini_update_system.h"
#include "online/gui_rate_us.h"
#include "online/gui_rate_us_popup.h"
#include "online/gui_rate_us_togle_panel.h"
#include "online/gui_update_system.h"
#include "online/https_test_server.h"
#include "online/store_page.h"
#include "online/update_check.h"
#include "platform/engine/config.h"
#include "platform/services/curl_http_transport.h"
#include "platform/services/http_client.h"
#include "platform/ui/ui_texture.h"

namespace rl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bitwise CRC-32 as PNG chunks use it, with the reflected polynomial 0xedb88320. For each bit, `0u
// - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial is XORed
// in without a branch. The all-ones start and the final inversion belong to the definition;
// without either, a decoder that checks chunk sums would reject the pictures made here.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Most significant byte first, the order PNG wants for lengths, sizes and checksums. For 300
// (0x012c) the bytes are 00 00 01 2c.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The length counts only the data, while the checksum covers the type and the data. An IEND chunk
// with no data is therefore still 12 bytes: length 0, four letters and a sum.
std::string Chunk(const std::string& type, const std::string& data) {
  return Be32(static_cast<uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

// An RGBA PNG of the given size whose pixels are stored uncompressed (deflate "stored" blocks),
// so a test can make any size without an encoder; `claim` overrides the size in the header.
std::string MakePng(uint32_t width, uint32_t height,
                    std::optional<std::pair<uint32_t, uint32_t>> claim = std::nullopt) {
  // Each row is one filter byte followed by four bytes a pixel, so 300 by 120 gives 120 rows of
  // 1201 bytes, 144120 in all.
  std::string raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back('\0');  // no filter
    for (uint32_t x = 0; x < width; ++x) raw += std::string{'\x20', '\x80', '\xe0', '\xff'};
  }
  std::string z = "\x78\x01";
  // A stored block holds at most 65535 bytes because its length field has 16 bits. The 144120
  // bytes of a 300 by 120 picture become blocks of 65535, 65535 and 13050. The `at == 0` test lets
  // a picture without rows still get one final block, which a deflate stream must have.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    z.push_back(last ? '\x01' : '\x00');
    // The length and then its one's complement, both low byte first, unlike the big-endian numbers
    // elsewhere in a PNG. An inflater compares the two and rejects the block if they disagree.
    z += std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(~n),
                     static_cast<char>(~n >> 8)};
    z += raw.substr(at, n);
    if (raw.empty()) break;
  }
  // Adler-32 over the uncompressed rows, which closes the zlib stream. `a` starts at 1 and sums
  // the bytes, `b` sums the successive values of `a`, and both are kept modulo 65521 so that each
  // fits its half of the 32-bit result.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  z += Be32((b << 16) | a);
  // Only the header takes the claimed size; the pixel data keeps the real one. The checksums still
  // match, so a claim that is refused is refused for its size and not for a damaged chunk.
  const auto [w, h] = claim.value_or(std::pair{width, height});
  const std::string ihdr = Be32(w) + Be32(h) + std::string{'\x08', '\x06', '\0', '\0', '\0'};
  // The signature is built with its length given, so exactly its eight bytes come before the first
  // chunk.
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", z) +
         Chunk("IEND", "");
}

// A view only: the string must outlive the call that reads it. A temporary passed as an argument
// lives until the end of the full expression, which is enough for the calls below.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(UpdateCheckTest, VersionTextIsOneWholeNumberOrNothing) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;
  };
  // Whitespace round the number, one sign and leading zeros are accepted; anything else left over
  // makes the whole text invalid, so "41abc" does not become 41. Both 32-bit limits are tried
  // along with the first value past each. The text with 70 leading spaces must be refused although
  // " 41\n" passes, so padding is not unlimited. The text with a zero byte is built with an
  // explicit length, or the string would end before that byte.
  const std::vector<Case> cases = {
      {"41", 41},
      {" 41\n", 41},
      {"\t+7\r\n", 7},
      {"-3", -3},
      {"0041", 41},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"", std::nullopt},
      {"  \n", std::nullopt},
      {"+", std::nullopt},
      {"4 1", std::nullopt},
      {"41abc", std::nullopt},
      {"0x10", std::nullopt},
      {"1.0", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"1e3", std::nullopt},
      {std::string("4\0", 2), std::nullopt},
      {"\xd9\xa4\xd9\xa1", std::nullopt},
      {std::string(70, ' ') + "5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UpdateCheck::ParseVersionText(c.text), c.value) << "'" << c.text << "'";
  // The text the build gives for its own version has to pass the same parser, and come back as the
  // same number, for a comparison with the server's answer to mean anything.
  EXPECT_EQ(UpdateCheck::ParseVersionText(UpdateCheck::BuildVersionText()), RL_BUILD_NUMBER);
}

TEST(UpdateCheckTest, ThePictureIsCappedBeforeItIsDecoded) {
  Engine engine;
  UITexture* picture = engine.CreateGameObject("Picture")->AddComponent<UITexture>();
  std::string why;
  // A picture within the limits is shown first, so the refusals below cannot pass merely because
  // every picture is refused. The widget also takes on the picture's size.
  ASSERT_TRUE(UpdateCheck::ShowPicture(*picture, Bytes(MakePng(120, 40)), &why)) << why;
  EXPECT_EQ(picture->width, 120);
  EXPECT_EQ(picture->height, 40);

  struct Case {
    const char* what;
    std::string bytes;
  };
  // The cases separate the limits. 1025 by 2 is only 2050 pixels, so its width alone must refuse
  // it; 1024 by 1024 is one pixel narrower but has 1048576 pixels. The 8 by 600 claim is small
  // enough to look harmless, yet needs 600 rows of 33 bytes where the data holds 8.
  const std::vector<Case> refused = {
      // A few hundred bytes whose header asks for 1.28 GB of pixels.
      {"huge claim", MakePng(4, 4, std::pair{20000u, 16000u})},
      {"too wide", MakePng(4, 4, std::pair{1025u, 2u})},
      {"too many pixels", MakePng(4, 4, std::pair{1024u, 1024u})},
      {"claims more rows than it has", MakePng(8, 8, std::pair{8u, 600u})},
      {"cut short", MakePng(64, 64).substr(0, 300)},
      {"not a PNG", "GIF89a\x01\0\x01\0"},
      {"empty", ""},
  };
  for (const Case& c : refused) {
    // Cleared for each case so that a reason left by the previous one cannot satisfy the check
    // below. All cases share one widget, so a null image also means that a refusal leaves no
    // earlier picture standing.
    why.clear();
    EXPECT_FALSE(UpdateCheck::ShowPicture(*picture, Bytes(c.bytes), &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_EQ(picture->image(), nullptr) << c.what;
  }
  // The 4 by 4 file is 136 bytes: 8 of signature, 25 for IHDR, 91 for IDAT and 12 for IEND. A
  // limit on the download's size could never catch it; the claimed dimensions have to be checked.
  EXPECT_LT(MakePng(4, 4, std::pair{20000u, 16000u}).size(), 200u);
}

// A garage with the update notice, its picture and the small notice, whose update server is a
// loopback HTTPS server.
class UpdateFlowTest : public ::testing::Test {
 protected:
  // Sets up the server once per test, while Start may build several engines against it. The
  // handlers read `version_` and `picture_` when a request arrives, on a server thread, so a test
  // changes them before the frames that send requests, not during them.
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "rl-update-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    server_ = std::make_unique<testing::HttpsTestServer>(dir_);
    ASSERT_TRUE(server_->ok());
    auto& r = server_->routes();
    r.Get("/kx/kx_update.txt", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(version_, "text/plain");
    });
    r.Get("/kx/kx_mini_update.txt", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(version_, "text/plain");
    });
    for (const char* png : {"/kx/kx_update.png", "/kx/kx_mini_update.png"}) {
      r.Get(png, [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(picture_, "image/png");
      });
    }
    // Hostile answers to the version file.
    r.Get("/slow/kx/kx_update.txt", [this](const httplib::Request&, httplib::Response& res) {
      // Announces 1000 bytes but sends one every 3 seconds, longer than the 2 seconds of low speed
      // the client allows. Hold returns false once the server is stopping, which ends the answer
      // early instead of delaying the teardown.
      res.set_content_provider(1000, "text/plain",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (!server_->Hold(3000ms))
                                   return false;  // a byte now and then, never enough
                                 sink.write("9", 1);
                                 return offset < 1000;
                               });
    });
    r.Get("/huge/kx/kx_update.txt", [](const httplib::Request&, httplib::Response& res) {
      // 3 MiB made only of digits, so nothing in the content itself marks the answer as wrong
      // until its length is considered.
      res.set_content(std::string(size_t{3} << 20, '9'), "text/plain");
    });
    r.Get("/redirect/kx/kx_update.txt", [this](const httplib::Request&, httplib::Response& res) {
      // Sends the client from https to a plain http address. The notice must stay hidden instead
      // of the version check carrying on over an unencrypted connection.
      res.set_redirect(server_->PlainHost() + "/kx/kx_update.txt");
    });
    r.Get("/loop/kx/kx_update.txt", [](const httplib::Request&, httplib::Response& res) {
      // Redirects to itself, so following it ends only when the client limits the number of hops
      // or the time.
      res.set_redirect("/loop/kx/kx_update.txt");
    });
    r.Get("/open/kx/kx_update.txt", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100, "text/plain",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 // Two of the 100 announced bytes arrive and then nothing. "99"
                                 // alone would read as a version newer than build 1, so the notice
                                 // staying hidden shows that an incomplete body is not used. The
                                 // `&& false` ends the answer whichever way Hold returns.
                                 if (offset == 0) return sink.write("99", 2);
                                 return server_->Hold(30s) && false;  // never another byte
                               });
    });
    server_->Start();
    picture_ = MakePng(300, 120);
  }
  // The order matters: the engine and its HTTP client go first so that nothing is still asking,
  // then the server, whose destructor releases held handlers and joins its thread, and last the
  // folder with the certificate and the preferences.
  void TearDown() override {
    engine_.reset();
    server_.reset();
    fs::remove_all(dir_);
  }

  // Acts as a new start of the game: the old engine is destroyed before the new one opens the same
  // `prefs.json`, so counters carry over from start to start. `host_path` is put before the update
  // paths, so "/slow" leads to `/slow/kx/kx_update.txt`. No frame is run here, which lets a test
  // set preference keys between Start and Settle.
  void Start(const std::string& host_path = "",
             RuntimePlatform platform = RuntimePlatform::kDesktop) {
    engine_.reset();
    EngineSettings settings;
    settings.data_dir = dir_;
    settings.platform = platform;
    engine_ = std::make_unique<Engine>(settings);
    PreferenceStore::Install(*engine_, dir_ / "prefs.json");
    engine_->application().config =
        Config::FromJson({{"hosts", {{"update", server_->Host() + host_path}}},
                          {"links", {{"homepage", "https://ridgeline.example/"}}}});
    // The limits come from the server because they carry its certificate as the trusted CA file;
    // without it every HTTPS request would fail verification.
    HttpClient::Install(*engine_, std::make_unique<CurlHttpTransport>(server_->Limits()));
    GameObject* garage = engine_->CreateGameObject("Garage");
    notice_ = engine_->CreateGameObject("Notice", &garage->transform());
    notice_->SetActive(false);
    picture_widget_ =
        engine_->CreateGameObject("Picture", &notice_->transform())->AddComponent<UITexture>();
    update_ = garage->AddComponent<GUIUpdateSystem>();
    update_->packetName = "com.tavsel.ridgeline";
    update_->panel = notice_;
    update_->updateImage = picture_widget_;
    feedback_ = engine_->CreateGameObject("Feedback", &garage->transform());
    mini_notice_ = engine_->CreateGameObject("MiniNotice", &garage->transform());
    mini_notice_->SetActive(false);
    mini_picture_ = engine_->CreateGameObject("MiniPicture", &mini_notice_->transform())
                        ->AddComponent<UITexture>();
    mini_ = garage->AddComponent<GUIMiniUpdateSystem>();
    mini_->feedbackPanel = feedback_;
    mini_->panel = mini_notice_;
    mini_->miniTexture = mini_picture_;
    longest_frame_ = {};
  }
  // Frames until every request made is answered (or 20 s); returns the wall time taken.
  Clock::duration Settle() {
    const auto begin = Clock::now();
    HttpClient& http = *engine_->GetSystem<HttpClient>();
    // At least one frame must run before `pending()` is looked at, since the requests are only
    // made once frames run. A follow-up request, such as the picture after the version, is waited
    // for only if it is already pending when that frame ends. The sleep falls outside the measured
    // frame time.
    do {
      const auto f = Clock::now();
      engine_->Frame(1.0f / 60);
      longest_frame_ = std::max(longest_frame_, Clock::now() - f);
      std::this_thread::sleep_for(1ms);
    } while (http.pending() > 0 && Clock::now() - begin < 20s);
    return Clock::now() - begin;
  }

  fs::path dir_;
  std::unique_ptr<testing::HttpsTestServer> server_;
  std::unique_ptr<Engine> engine_;
  std::string version_ = "2";
  std::string picture_;
  GameObject* notice_ = nullptr;
  UITexture* picture_widget_ = nullptr;
  GUIUpdateSystem* update_ = nullptr;
  GameObject* feedback_ = nullptr;
  GameObject* mini_notice_ = nullptr;
  UITexture* mini_picture_ = nullptr;
  GUIMiniUpdateSystem* mini_ = nullptr;
  Clock::duration longest_frame_{};
};

TEST_F(UpdateFlowTest, ANewerVersionShowsTheNoticeWithItsPictureAndAnEqualOrGarbledOneDoesNot) {
  // With another build number "2" might not be newer, nor "1" equal, so the test stops here
  // instead of giving misleading failures.
  ASSERT_EQ(RL_BUILD_NUMBER, 1) << "the cases below assume build 1";
  struct Case {
    std::string version;
    bool shown;
  };
  for (const Case& c : {Case{"2", true}, Case{"1", false}, Case{"0", false}, Case{" +2 \n", true},
                        Case{"2abc", false}, Case{"", false}, Case{"99999999999", false}}) {
    SCOPED_TRACE("server says '" + c.version + "'");
    version_ = c.version;
    Start();
    // The preferences survive each Start, so without this the counter would let only some of the
    // cases check at all, and the ones expecting no notice would pass without asking the server.
    PreferenceKeys::UPDTv2.Set(2);
    Settle();
    EXPECT_EQ(notice_->activeSelf(), c.shown);
    if (c.shown) {
      ASSERT_NE(picture_widget_->image(), nullptr);
      EXPECT_EQ(picture_widget_->width, 300);
      EXPECT_EQ(picture_widget_->height, 120);
      update_->ClickCancel();
      EXPECT_FALSE(notice_->activeSelf());
    }
    EXPECT_FALSE(mini_notice_->activeSelf()) << "the small notice checks only on Android";
  }
  // The notice's button opens the desktop's page and closes the notice.
  version_ = "2";
  Start();
  PreferenceKeys::UPDTv2.Set(2);
  Settle();
  ASSERT_TRUE(notice_->activeSelf());
  update_->ClickUpdate();
  EXPECT_FALSE(notice_->activeSelf());
  EXPECT_EQ(engine_->application().opened_urls,
            std::vector<std::string>{"https://ridgeline.example/"});
}

TEST_F(UpdateFlowTest, TheSmallNoticeOnAndroidReplacesTheFeedbackPanelAndABadPictureIsLeftOut) {
  // The signature is right and the rest is not, so the download succeeds and only the decoding
  // fails. The notice must still appear, with the picture's object switched off.
  picture_ = "\x89PNG\r\n\x1a\n broken";
  Start("", RuntimePlatform::kAndroid);
  PreferenceKeys::UPDTv2.Set(0);  // the big notice skips this start
  Settle();
  EXPECT_TRUE(mini_notice_->activeSelf());
  EXPECT_FALSE(feedback_->activeSelf());
  EXPECT_FALSE(mini_picture_->gameObject()->activeSelf()) << "shown without its broken picture";
  EXPECT_FALSE(notice_->activeSelf());
  mini_->OnClickUpdate();
  EXPECT_EQ(engine_->application().opened_urls,
            std::vector<std::string>{"market://details?id=com.tavsel.ridgeline"});
}

TEST_F(UpdateFlowTest, HostileServersAreGivenUpWithinTheirTimeOutsAndTheFramesGoOn) {
  for (const char* hostile : {"/slow", "/huge", "/redirect", "/loop", "/open"}) {
    SCOPED_TRACE(hostile);
    Start(hostile);
    PreferenceKeys::UPDTv2.Set(2);
    const Clock::duration took = Settle();
    EXPECT_EQ(engine_->GetSystem<HttpClient>()->pending(), 0u);
    // The bound lies below the 20 seconds after which Settle stops by itself, so a request that
    // never ends cannot pass as one that was given up.
    EXPECT_LT(took, 10s) << "the limits give up after 2 s without data and 6 s in all";
    EXPECT_FALSE(notice_->activeSelf());
    EXPECT_EQ(picture_widget_->image(), nullptr);
    std::cout << hostile << ": given up after " << std::chrono::duration<double>(took).count()
              << " s, longest frame "
              << std::chrono::duration<double, std::milli>(longest_frame_).count() << " ms\n";
    // The requests take seconds while no single frame may take a quarter of one, which shows that
    // waiting for the network does not block the game.
    EXPECT_LT(longest_frame_, 250ms);
  }
}

// All seven starts share one preferences file, and on the desktop only the big notice asks the
// server, so new requests in the server's record mean that its check ran. That happens on starts
// 1, 4 and 7.
TEST_F(UpdateFlowTest, TheCheckRunsOnTheFirstStartAndThenOnEveryThird) {
  std::vector<bool> checked;
  for (int start = 1; start <= 7; ++start) {
    const size_t before = server_->requests().size();
    Start();
    Settle();
    checked.push_back(server_->requests().size() > before);
  }
  EXPECT_EQ(checked, (std::vector<bool>{true, false, false, true, false, false, true}));
}

TEST(StorePageTest, EachPlatformHasItsPageOrNone) {
  struct Case {
    RuntimePlatform platform;
    nlohmann::json links;
    std::string link;
  };
  // An empty link means there is no page to open. The iOS id goes into a URL, so one with anything
  // but digits yields no link, and the desktop's homepage must be https and contain no space.
  const std::vector<Case> cases = {
      {RuntimePlatform::kAndroid, {}, "market://details?id=com.tavsel.ridgeline"},
      {RuntimePlatform::kIOS,
       {{"ios_app_id", "123456789"}},
       "itms-apps://itunes.apple.com/app/id123456789"},
      {RuntimePlatform::kIOS, {{"ios_app_id", "12; rm"}}, ""},
      {RuntimePlatform::kIOS, {}, ""},
      {RuntimePlatform::kDesktop,
       {{"homepage", "https://ridgeline.example/"}},
       "https://ridgeline.example/"},
      {RuntimePlatform::kDesktop, {{"homepage", "http://ridgeline.example/"}}, ""},
      {RuntimePlatform::kDesktop, {{"homepage", "https://a b"}}, ""},
      {RuntimePlatform::kDesktop, {}, ""},
  };
  for (const Case& c : cases) {
    EngineSettings settings;
    settings.platform = c.platform;
    Engine engine(settings);
    engine.application().config = Config::FromJson({{"links", c.links}});
    EXPECT_EQ(StorePage::Link(StorePage::kPackageId), c.link) << c.links.dump();
    GUIRateUs* rate = engine.CreateGameObject("Rate")->AddComponent<GUIRateUs>();
    rate->OnClick();
    // The rating button opens a page only on the mobile platforms. On the desktop it opens nothing
    // even when a homepage is configured, although the update notice's button does use that
    // homepage.
    const bool mobile = c.platform != RuntimePlatform::kDesktop;
    EXPECT_EQ(engine.application().opened_urls.size(), mobile && !c.link.empty() ? 1u : 0u);
  }
}

class RatingTest : public testing::GameDBFixture {
 protected:
  // Stands for one visit to the garage: the panel starts hidden and is assigned before the frame
  // in which the popup decides whether to show it. Calling this again without Restart is a return
  // within the same run.
  GUIRateUsPopup* Popup() {
    GameObject* panel = engine_->CreateGameObject("RtUspanel");
    panel->SetActive(false);
    auto* popup = engine_->CreateGameObject("Popup")->AddComponent<GUIRateUsPopup>();
    popup->RtUspanel = panel;
    engine_->Frame(1.0f / 60);
    return popup;
  }
  GUIRateUsToglePanel* Toggle() {
    auto* toggle = engine_->CreateGameObject("Toggle")->AddComponent<GUIRateUsToglePanel>();
    toggle->rtusAddCoin = engine_->CreateGameObject("Offer");
    toggle->rtusStatic = engine_->CreateGameObject("Static");
    engine_->Frame(1.0f / 60);
    return toggle;
  }
  // Also checks the invariant that exactly one of the two forms is visible, so a toggle showing
  // both or neither fails wherever this is used.
  bool OfferShown(GUIRateUsToglePanel* t) {
    EXPECT_NE(t->rtusAddCoin->activeSelf(), t->rtusStatic->activeSelf());
    return t->rtusAddCoin->activeSelf();
  }
};

TEST_F(RatingTest, ThePopupComesAtItsCountsAndEachAnswerCounts) {
  // Each start of the game counts once; the popup shows when the count reads 3, 10, 20 or 30.
  // Coming back to the garage from a level within the same run neither counts nor shows it.
  std::vector<int> shown_at;
  for (int start = 1; start <= 40; ++start) {
    Restart();
    GUIRateUsPopup* popup = Popup();
    if (popup->RtUspanel->activeSelf()) {
      shown_at.push_back(start);
      // On a start that shows the popup it is the answer that adds the one count, whichever button
      // is pressed; other starts count by themselves. Start n therefore reads n - 1, which is why
      // counts 3, 10, 20 and 30 appear at starts 4, 11, 21 and 31.
      const int oc = PreferenceKeys::OC.Get();
      (start % 2 ? popup->ClickClose() : popup->ClickGo());
      EXPECT_FALSE(popup->RtUspanel->activeSelf());
      EXPECT_EQ(PreferenceKeys::OC.Get(), oc + 1);
      EXPECT_TRUE(engine_->application().opened_urls.empty()) << "no store page on the desktop";
    }
    const int oc = PreferenceKeys::OC.Get();
    for (int visit = 0; visit < 3; ++visit)
      EXPECT_FALSE(Popup()->RtUspanel->activeSelf()) << "start " << start << ", visit " << visit;
    EXPECT_EQ(PreferenceKeys::OC.Get(), oc) << "start " << start;
  }
  EXPECT_EQ(shown_at, (std::vector<int>{4, 11, 21, 31}));

  // Closing must move the count on from 3, or the popup would return at the next start.
  PreferenceKeys::OC.Set(3);
  Restart();
  GUIRateUsPopup* popup = Popup();
  ASSERT_TRUE(popup->RtUspanel->activeSelf());
  popup->ClickClose();
  EXPECT_EQ(PreferenceKeys::OC.Get(), 4);
}

TEST_F(RatingTest, TheRewardIsPaidOnceAndTheOfferIsGoneAfterARestart) {
  StartDB();
  GUIRateUsToglePanel* toggle = Toggle();
  EXPECT_TRUE(OfferShown(toggle));
  toggle->ClickRtUsAddCoin();
  EXPECT_FALSE(OfferShown(toggle));
  EXPECT_EQ(GameDB::instance->_GetCoin(), GameDB::kStartCoins + 10000);
  // The second tap finds the reward already paid and must leave the balance alone.
  toggle->ClickRtUsAddCoin();
  EXPECT_EQ(GameDB::instance->_GetCoin(), GameDB::kStartCoins + 10000);
  EXPECT_EQ(PreferenceKeys::RTUS.Get(), 1);
  Restart();
  StartDB();
  EXPECT_FALSE(OfferShown(Toggle()));
  EXPECT_EQ(GameDB::instance->_GetCoin(), GameDB::kStartCoins + 10000);
}

// Kills the process when a log line starting with `prefix` is written.
class KillAtLine : public LogSink {
 public:
  explicit KillAtLine(std::string prefix) : prefix_(std::move(prefix)) {}
  void Write(LogLevel, std::string_view line) override {
    if (line.substr(0, prefix_.size()) == prefix_) ::raise(SIGKILL);
  }

 private:
  std::string prefix_;
};

TEST_F(RatingTest, AGameKilledWhilePayingTheRewardNeverPaysItTwice) {
  struct Case {
    const char* what;
    std::function<void()> arm;
    int coins_after_restart;
    bool offer_after_restart;
  };
  // In the first case the coins were never committed, so the offer is still there and a tap pays
  // it. In the second they were committed but "RTUS" was not yet written; the offer must be gone
  // all the same, so it cannot depend on that preference alone.
  const std::vector<Case> cases = {
      {"before the payment's commit",
       [] { GameDB::_OnRefreshCoin.Add(+[](int) { ::raise(SIGKILL); }); }, GameDB::kStartCoins,
       true},
      {"between the payment and \"RTUS\"",
       [] { Log::AddSink(std::make_shared<KillAtLine>("Rating reward paid")); },
       GameDB::kStartCoins + 10000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine_.reset();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Restart();
    StartDB();
    // The engine is closed before the fork so that parent and child do not share an open database.
    // The child opens its own, and the parent reopens the files only after `waitpid`.
    engine_.reset();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Log::SetStderrEnabled(false);
      Restart();
      StartDB();
      GUIRateUsToglePanel* toggle = Toggle();
      // Armed after the toggle is built, so only the payment can trigger the kill, and only in the
      // child, so the parent keeps neither the handler nor the log sink. If no kill comes, `_exit`
      // leaves without running the test framework's cleanup a second time.
      c.arm();
      toggle->ClickRtUsAddCoin();
      ::_exit(3);  // the kill never came
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that reached `_exit(3)` was not ended by a signal, so the case fails here instead of
    // checking a payment that was never interrupted.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    Restart();
    StartDB();
    GUIRateUsToglePanel* toggle = Toggle();
    EXPECT_EQ(GameDB::instance->_GetCoin(), c.coins_after_restart);
    EXPECT_EQ(OfferShown(toggle), c.offer_after_restart);
    toggle->ClickRtUsAddCoin();  // a tap now, or on the static form, pays what is still due
    EXPECT_EQ(GameDB::instance->_GetCoin(), GameDB::kStartCoins + 10000);
    EXPECT_EQ(PreferenceKeys::RTUS.Get(), 1);
  }
}

}  // namespace
}  // namespace rl
