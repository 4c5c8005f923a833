#include "platform/services/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "platform/engine/config.h"
#include "platform/engine/engine.h"
#include "platform/services/curl_http_transport.h"
#include "platform/services/scripted_http_transport.h"

namespace rl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kCap = size_t{1} << 20;

// A cpp-httplib server on 127.0.0.1 with the routes the tests need.
class TestServer {
 public:
  TestServer() {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello body", "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    server_.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      form_params_ = req.params;
      form_body_ = req.body;
      content_type_ = req.get_header_value("Content-Type");
      res.set_content("got it", "text/plain");
    });
    server_.Get("/exactly-cap", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(kCap, 'x'), "application/octet-stream");
    });
    server_.Get("/over-cap", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(kCap + 1, 'x'), "application/octet-stream");
    });
    // No Content-Length: only counting in the write callback can catch it.
    server_.Get("/over-cap-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [](size_t offset, httplib::DataSink& sink) {
                                         if (offset > 2 * kCap) {
                                           sink.done();
                                           return true;
                                         }
                                         const std::string block(64 * 1024, 'y');
                                         return sink.write(block.data(), block.size());
                                       });
    });
    // Seven bytes of body, with the server's own "Content-Length: 7" and the further
    // Content-Length headers the query asks for.
    server_.Get("/lengths", [](const httplib::Request& req, httplib::Response& res) {
      for (size_t i = 0; i < req.get_param_value_count("cl"); ++i)
        res.set_header("Content-Length", req.get_param_value("cl", i));
      res.set_content("hello!!", "text/plain");
    });
    // Answers only once the test releases it (or after 30 s).
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++slow_entered_;
      changed_.notify_all();
      changed_.wait_for(lock, 30s, [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Bound and listening already; connections wait in the backlog until the loop runs.
    const auto deadline = Clock::now() + 10s;
    while (!server_.is_running() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
  ~TestServer() {
    Release();
    Stop();
  }
  void Stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool WaitForSlowRequests(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return slow_entered_ >= count; });
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  httplib::Params form_params() {
    std::lock_guard lock(mutex_);
    return form_params_;
  }
  std::string form_body() {
    std::lock_guard lock(mutex_);
    return form_body_;
  }
  std::string content_type() {
    std::lock_guard lock(mutex_);
    return content_type_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  httplib::Params form_params_;
  std::string form_body_;
  std::string content_type_;
  int slow_entered_ = 0;
  bool released_ = false;
};

// Drains the client until one completion has run, or 20 s have passed.
std::optional<HttpResponse> AwaitOne(HttpClient& client, std::optional<HttpResponse>& slot) {
  const auto deadline = Clock::now() + 20s;
  while (!slot && Clock::now() < deadline) {
    client.Poll();
    if (!slot) std::this_thread::sleep_for(1ms);
  }
  return slot;
}

class HttpClientCurlTest : public ::testing::Test {
 protected:
  HttpClient::Completion Capture() {
    return [this](const HttpResponse& r) {
      on_main_ = std::this_thread::get_id() == main_;
      result_ = r;
    };
  }
  std::optional<HttpResponse> Await() { return AwaitOne(client_, result_); }

  TestServer server_;
  HttpClient client_{std::make_unique<CurlHttpTransport>()};
  std::optional<HttpResponse> result_;
  bool on_main_ = false;
  std::thread::id main_ = std::this_thread::get_id();
};

TEST_F(HttpClientCurlTest, GetDeliversStatusAndBodyOnTheMainThreadOnlyWhenDrained) {
  client_.Get(server_.Url("/hello"), Capture());
  // The answer is long in by now, but nothing runs until the client is drained.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(result_);
  EXPECT_EQ(client_.pending(), 1u);
  auto r = Await();
  ASSERT_TRUE(r);
  EXPECT_TRUE(on_main_);
  EXPECT_EQ(r->result, HttpResult::kSuccess);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "hello body");
  EXPECT_EQ(r->error, "");
  EXPECT_EQ(client_.pending(), 0u);
}

TEST_F(HttpClientCurlTest, HttpErrorStatusKeepsStatusAndBody) {
  ScopedLogCapture capture;
  client_.Get(server_.Url("/missing"), Capture());
  auto r = Await();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->result, HttpResult::kHttpError);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "nope");
  EXPECT_TRUE(capture.sink().Contains("HTTP GET " + server_.Url("/missing") + " failed"));
}

TEST_F(HttpClientCurlTest, FormFieldsArriveDecodedAndInOrder) {
  const HttpForm fields = {{"SCENE_NAME", "a&b=c d+e"},
                           {"UGUID", "0f8fad5b-d9cb-469f-a165-70867728950e731"},
                           {"LCODE", "Türkçe ğüşiöç 東京"},
                           {"EMPTY", ""},
                           {"a=b&c", "%41%"}};
  client_.PostForm(server_.Url("/form"), fields, Capture());
  auto r = Await();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->result, HttpResult::kSuccess);
  EXPECT_EQ(r->body, "got it");
  EXPECT_EQ(server_.content_type(), "application/x-www-form-urlencoded");
  const httplib::Params params = server_.form_params();
  EXPECT_EQ(params.size(), fields.size());
  for (const auto& [name, value] : fields) {
    auto it = params.find(name);
    ASSERT_NE(it, params.end()) << name;
    EXPECT_EQ(it->second, value) << name;
  }
  const std::string body = server_.form_body();
  EXPECT_EQ(body.rfind("SCENE_NAME=", 0), 0u) << body;
  EXPECT_LT(body.find("UGUID="), body.find("LCODE="));
}

TEST_F(HttpClientCurlTest, BodySizeCapFailsRatherThanTruncates) {
  struct Case {
    const char* path;
    HttpResult expected;
  };
  for (const Case& c :
       {Case{"/exactly-cap", HttpResult::kSuccess}, Case{"/over-cap", HttpResult::kTooLarge},
        Case{"/over-cap-chunked", HttpResult::kTooLarge}}) {
    result_.reset();
    client_.Get(server_.Url(c.path), Capture());
    auto r = Await();
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->result, c.expected) << c.path << ": " << r->error;
    EXPECT_EQ(r->body.size(), c.expected == HttpResult::kSuccess ? kCap : 0u) << c.path;
  }
}

TEST_F(HttpClientCurlTest, ContentLengthsThatDisagreeOrAreNoNumbersAreRefused) {
  struct Case {
    const char* query;
    HttpResult expected;
    const char* body;
  };
  for (const Case& c :
       {Case{"cl=5", HttpResult::kNetworkError, ""},
        Case{"cl=7,%205", HttpResult::kNetworkError, ""},
        Case{"cl=0x7", HttpResult::kNetworkError, ""}, Case{"cl=", HttpResult::kNetworkError, ""},
        Case{"", HttpResult::kSuccess, "hello!!"},
        Case{"cl=7&cl=007", HttpResult::kSuccess, "hello!!"},
        Case{"cl=7,7", HttpResult::kSuccess, "hello!!"}}) {
    result_.reset();
    client_.Get(server_.Url(std::string("/lengths?") + c.query), Capture());
    auto r = Await();
    ASSERT_TRUE(r) << c.query;
    EXPECT_EQ(r->result, c.expected) << c.query << ": " << r->error;
    EXPECT_EQ(r->body, c.body) << c.query;
  }
}

TEST_F(HttpClientCurlTest, StoppedServerFailsAtOnceAndTheLogHidesCredentialsAndQuery) {
  const int port = server_.port();
  server_.Stop();
  HttpLimits patient;
  patient.connect_timeout_ms = 60000;
  HttpClient client(std::make_unique<CurlHttpTransport>(patient));
  ScopedLogCapture capture;
  const auto start = Clock::now();
  client.Get("http://user:secret@127.0.0.1:" + std::to_string(port) + "/path?token=abc", Capture());
  auto r = AwaitOne(client, result_);
  ASSERT_TRUE(r);
  EXPECT_LT(Clock::now() - start, 30s);  // refused, not timed out
  EXPECT_EQ(r->result, HttpResult::kNetworkError);
  EXPECT_EQ(r->status, 0);
  EXPECT_FALSE(r->error.empty());
  const std::string expected = "HTTP GET http://127.0.0.1:" + std::to_string(port) + "/path failed";
  EXPECT_TRUE(capture.sink().Contains(expected));
  for (const std::string& line : capture.sink().Lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("token"), std::string::npos) << line;
  }
}

TEST_F(HttpClientCurlTest, CancelledRequestNeverCompletesAndTheNextOneGoesAhead) {
  bool cancelled_ran = false;
  const auto slow =
      client_.Get(server_.Url("/slow"), [&](const HttpResponse&) { cancelled_ran = true; });
  ASSERT_TRUE(server_.WaitForSlowRequests(1));
  client_.Cancel(slow);
  client_.Get(server_.Url("/hello"), Capture());
  auto r = Await();  // well before the slow route would answer
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello body");
  EXPECT_FALSE(cancelled_ran);
  EXPECT_EQ(client_.pending(), 0u);
}

TEST_F(HttpClientCurlTest, ShutdownWithARequestInFlightReturnsQuickly) {
  auto client = std::make_unique<HttpClient>(std::make_unique<CurlHttpTransport>());
  bool ran = false;
  client->Get(server_.Url("/slow"), [&](const HttpResponse&) { ran = true; });
  client->Get(server_.Url("/hello"), [&](const HttpResponse&) { ran = true; });
  ASSERT_TRUE(server_.WaitForSlowRequests(1));
  const auto start = Clock::now();
  client.reset();
  EXPECT_LT(Clock::now() - start, 10s);  // the slow route holds for 30 s, curl would wait 20+
  EXPECT_FALSE(ran);
}

// Tests below need no network: the scripted transport records what would have been sent.
class HttpClientScriptedTest : public ::testing::Test {
 protected:
  HttpClientScriptedTest() {
    auto transport = std::make_unique<ScriptedHttpTransport>();
    scripted_ = transport.get();
    client_ = std::make_unique<HttpClient>(std::move(transport));
  }
  HttpClient::Completion Capture() {
    return [this](const HttpResponse& r) { result_ = r; };
  }

  ScriptedHttpTransport* scripted_ = nullptr;
  std::unique_ptr<HttpClient> client_;
  std::optional<HttpResponse> result_;
};

TEST_F(HttpClientScriptedTest, UrlsThatAreEmptyOrNotHttpAreNeverSent) {
  struct Case {
    std::string url;
    HttpResult expected;
  };
  const Config config = Config::FromJson({{"hosts", {{"telemetry", ""}}}});
  ScopedLogCapture capture;
  for (const Case& c : {Case{"", HttpResult::kNotConfigured},
                        Case{HttpClient::ConfiguredUrl(config, "hosts.telemetry", "kx17_init.aspx"),
                             HttpResult::kNotConfigured},
                        Case{HttpClient::ConfiguredUrl(config, "hosts.update", "/kx/kx_update.txt"),
                             HttpResult::kNotConfigured},
                        Case{"ftp://127.0.0.1/file", HttpResult::kRefused},
                        Case{"file:///etc/passwd", HttpResult::kRefused},
                        Case{"javascript:alert(1)", HttpResult::kRefused},
                        Case{"not a url at all", HttpResult::kRefused}}) {
    result_.reset();
    client_->PostForm(c.url, {{"A", "1"}}, Capture());
    EXPECT_FALSE(result_) << "completed inside the call: " << c.url;
    EXPECT_EQ(client_->Poll(), 1) << c.url;
    ASSERT_TRUE(result_) << c.url;
    EXPECT_EQ(result_->result, c.expected) << c.url;
  }
  EXPECT_TRUE(scripted_->requests().empty());
  // Only the refused ones are worth a log line; an unconfigured host is a normal state.
  EXPECT_EQ(capture.sink().Lines().size(), 4u);
}

TEST_F(HttpClientScriptedTest, ConfiguredUrlJoinsHostAndPath) {
  struct Case {
    const char* host;
    const char* path;
    const char* expected;
  };
  for (const Case& c :
       {Case{"stats.example.com", "kx17_init.aspx", "https://stats.example.com/kx17_init.aspx"},
        Case{"http://127.0.0.1:8080/", "/kx/kx_update.txt",
             "http://127.0.0.1:8080/kx/kx_update.txt"},
        Case{"https://geo.example.net/api", "/line", "https://geo.example.net/api/line"},
        Case{"  example.org  ", "", "https://example.org"}, Case{"   ", "/line", ""}}) {
    const Config config = Config::FromJson({{"hosts", {{"location", c.host}}}});
    EXPECT_EQ(HttpClient::ConfiguredUrl(config, "hosts.location", c.path), c.expected) << c.host;
  }
}

TEST_F(HttpClientScriptedTest, ScriptedAnswersAndAnOfflineDefault) {
  scripted_->RespondOk("https://update.example.com/kx/kx_update.txt", " 42\n");
  client_->Get("https://update.example.com/kx/kx_update.txt", Capture());
  ASSERT_TRUE(AwaitOne(*client_, result_));
  EXPECT_TRUE(result_->ok());
  EXPECT_EQ(result_->body, " 42\n");

  HttpResponse not_found;
  not_found.result = HttpResult::kSuccess;
  not_found.status = 404;
  scripted_->Respond("https://update.example.com/gone", not_found);
  result_.reset();
  client_->Get("https://update.example.com/gone", Capture());
  ASSERT_TRUE(AwaitOne(*client_, result_));
  EXPECT_EQ(result_->result, HttpResult::kHttpError);  // the client classifies the status

  result_.reset();
  client_->PostForm("https://stats.example.com/kx17_live.aspx", {{"UGUID", "x"}}, Capture());
  ASSERT_TRUE(AwaitOne(*client_, result_));
  EXPECT_EQ(result_->result, HttpResult::kNetworkError);

  const std::vector<HttpRequest> sent = scripted_->requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].method, HttpMethod::kPostForm);
  EXPECT_EQ(sent[2].form, (HttpForm{{"UGUID", "x"}}));
}

TEST(HttpClientEngineTest, EngineDrainsItsClientEachFrame) {
  Engine engine;
  auto transport = std::make_unique<ScriptedHttpTransport>();
  transport->RespondOk("http://127.0.0.1/x", "ok");
  HttpClient& client = HttpClient::Install(engine, std::move(transport));
  EXPECT_EQ(&HttpClient::Ensure(engine), &client);
  {
    ScopedLogCapture capture;
    HttpClient::Install(engine, nullptr);
    EXPECT_TRUE(capture.sink().Contains("already in use"));
  }
  std::optional<std::string> body;
  client.Get("http://127.0.0.1/x", [&](const HttpResponse& r) { body = r.body; });
  const auto deadline = Clock::now() + 20s;
  while (!body && Clock::now() < deadline) engine.Frame(1.0f / 60);
  EXPECT_EQ(body, "ok");
}

}  // namespace
}  // namespace rl
