#pragma once
// A cpp-httplib HTTPS server on 127.0.0.1 for the online features' tests. Its certificate is
// made when the server is, with the openssl command, for 127.0.0.1 only; the game's client
// trusts it through HttpLimits::ca_file and nothing else does. Every request is recorded with
// its form fields in the order they came. Handlers that hold a connection open (slow or
// never-ending answers) wait on Hold(), which the destructor releases so the server can stop.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/curl_http_transport.h"

namespace rl::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> form;  // decoded, in the order sent
};

class HttpsTestServer {
 public:
  explicit HttpsTestServer(const std::filesystem::path& dir)
      : cert_((dir / "test-cert.pem").string()), key_((dir / "test-key.pem").string()) {
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key_ + "' -out '" + cert_ + "' >/dev/null 2>&1";
    made_ = std::system(make.c_str()) == 0;
    server_ = std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str());
    made_ = made_ && server_->is_valid();
    server_->set_logger(
        [this](const httplib::Request& req, const httplib::Response&) { Record(req); });
  }
  ~HttpsTestServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  bool ok() const { return made_; }
  httplib::SSLServer& routes() { return *server_; }

  void Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string Host() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string PlainHost() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Limits that trust this server and give up quickly.
  HttpLimits Limits() const {
    HttpLimits limits;
    limits.ca_file = cert_;
    limits.connect_timeout_ms = 3000;
    limits.low_speed_seconds = 2;
    limits.total_timeout_ms = 6000;
    return limits;
  }

  std::vector<RecordedRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Waits (up to 20 s) until `count` requests have been answered.
  bool WaitForRequests(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return requests_.size() >= count; });
  }
  // For handlers: sleeps up to `for_at_most`, returning early once the server is stopping.
  // False when stopping.
  bool Hold(std::chrono::milliseconds for_at_most) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, for_at_most, [&] { return released_; });
  }

 private:
  void Record(const httplib::Request& req) {
    RecordedRequest r{req.method, req.path, {}};
    std::string_view body = req.body;
    while (!body.empty()) {
      const size_t amp = body.find('&');
      const std::string_view pair = body.substr(0, amp);
      const size_t eq = pair.find('=');
      r.form.emplace_back(
          httplib::detail::decode_url(std::string(pair.substr(0, eq)), true),
          eq == std::string_view::npos
              ? ""
              : httplib::detail::decode_url(std::string(pair.substr(eq + 1)), true));
      body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(r));
    }
    changed_.notify_all();
  }

  std::string cert_;
  std::string key_;
  bool made_ = false;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  bool released_ = false;
};

}  // namespace rl::testing
