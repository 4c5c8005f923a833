#pragma once
// The game's HTTP client: plain GETs and URL-encoded form POSTs, performed one at a time on one
// worker thread, with each completion run on the main thread when the client is drained.
//
//   HttpClient& http = HttpClient::Ensure(engine);
//   http.Get(HttpClient::ConfiguredUrl(Application::config(), "hosts.update", "/kx/v.txt"),
//            [](const HttpResponse& r) { if (r.ok()) ...; });
//
// Hosts come from the configuration file ("hosts.telemetry", "hosts.update", "hosts.location");
// ConfiguredUrl gives "" for a host that is unset or empty (SecureUrl also for one that is not
// https), and a request for "" is never made:
// it completes with kNotConfigured at the next drain, without touching the transport or the
// log. A URL that is not http or https completes with kRefused, also without being sent.
//
// Threads: every method belongs to the main thread. Completions run inside Poll(), which the
// engine calls from BeforeFixedSteps once the client is its system; never inside Get/PostForm
// (even a request refused at once waits for the next drain), and in the order requests finished.
// The worker never sees a completion or anything it captures. A completion may start requests
// or cancel others.
//
// Failures (network, HTTP status, size cap, refused URL) are logged in one warning line naming
// the method, scheme, host and path (never the query or any user:password), and delivered.
// Destruction cancels the request in flight without waiting for a network timeout, joins the
// worker and drops every completion not yet run.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/engine_system.h"
#include "platform/services/http_transport.h"

namespace rl {

class Config;
class Engine;

class HttpClient : public EngineSystem {
 public:
  using RequestId = uint64_t;  // never 0
  using Completion = std::function<void(const HttpResponse&)>;

  // A null transport gives a ScriptedHttpTransport with nothing scripted: every request made
  // fails as a network error (an offline machine).
  explicit HttpClient(std::unique_ptr<HttpTransport> transport);
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The engine's client; on first use an offline one (headless runs, tests).
  static HttpClient& Ensure(Engine& engine);
  // Makes the engine's client on this transport; the app calls it at start-up. If the engine
  // already has a client, that one stays and the call is logged.
  static HttpClient& Install(Engine& engine, std::unique_ptr<HttpTransport> transport);

  // The configured host under host_key joined with path, with exactly one '/' between them. A
  // host without a scheme gets "https://". "" when the host is missing or blank.
  static std::string ConfiguredUrl(const Config& config, std::string_view host_key,
                                   std::string_view path);
  // What the game's online features use: ConfiguredUrl, but only over https. A host configured
  // with another scheme (http://) gives "" and so is never contacted; it is logged in one line
  // the first time this client is asked for it.
  std::string SecureUrl(const Config& config, std::string_view host_key, std::string_view path);

  RequestId Get(std::string url, Completion done);
  RequestId PostForm(std::string url, HttpForm fields, Completion done);
  RequestId Send(HttpRequest request, Completion done);
  // Its completion will not run. A request in flight is aborted; one already answered is
  // dropped. Unknown or finished ids are ignored.
  void Cancel(RequestId id);

  // Runs the completions of every request finished so far; returns how many ran.
  int Poll();
  // Requests whose completion has not yet run (queued, in flight or answered).
  size_t pending() const { return completions_.size(); }

  HttpTransport& transport() { return *transport_; }

  void BeforeFixedSteps() override { Poll(); }

 private:
  struct Job {
    RequestId id = 0;
    HttpRequest request;
  };
  struct Finished {
    RequestId id;
    HttpResponse response;
  };
  struct Waiting {
    Completion done;
    std::string what;  // "GET https://host/path", for the log
  };

  void Run();
  void Complete(RequestId id, HttpResponse response);

  std::unique_ptr<HttpTransport> transport_;
  RequestId next_id_ = 1;
  std::map<RequestId, Waiting> completions_;                 // main thread only
  std::set<std::string, std::less<>> refused_hosts_logged_;  // main thread only

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<Finished> finished_;
  RequestId in_flight_ = 0;
  bool stop_ = false;
  std::atomic<bool> cancel_in_flight_{false};
  std::thread worker_;  // started by the first request that needs the transport
};

}  // namespace rl
