#pragma once
// The HTTP client's network backend, on libcurl.
//
// Every request: http and https only (redirects too, at most max_redirects, and never from
// https down to http); certificate and host-name checks on; a connect timeout, a low-speed
// abort (less than 1 byte/s for low_speed_seconds) and an overall deadline; a body larger than
// max_body_bytes fails as kTooLarge instead of arriving cut short; an answer whose
// Content-Length headers disagree, or are not numbers, fails as kNetworkError (where its body
// ends is unknown). Form fields are URL-encoded by libcurl. Interrupt() wakes a transfer
// blocked on the network at once, so shutdown and Cancel never wait for a timeout.

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/services/http_transport.h"

namespace rl {

struct HttpLimits {
  long connect_timeout_ms = 10000;
  long low_speed_seconds = 20;
  long total_timeout_ms = 60000;
  size_t max_body_bytes = size_t{1} << 20;  // 1 MiB
  long max_redirects = 5;
  // A PEM bundle of the certificate authorities to trust instead of the system's; empty keeps
  // the system's. The app fills it from SSL_CERT_FILE, the usual way to point a program at a
  // test authority; tests set it directly.
  std::string ca_file;
};

class CurlHttpTransport final : public HttpTransport {
 public:
  explicit CurlHttpTransport(HttpLimits limits = {});
  ~CurlHttpTransport() override;
  CurlHttpTransport(const CurlHttpTransport&) = delete;
  CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;

  HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>& cancel) override;
  void Interrupt() override;
  std::string_view name() const override { return "curl"; }

 private:
  HttpLimits limits_;
  // CURLM*, made by the first request (which loads libcurl); kept opaque so game code never
  // sees curl's headers. Interrupt() reads it from another thread.
  std::atomic<void*> multi_ = nullptr;
  std::string user_agent_;
};

}  // namespace rl
