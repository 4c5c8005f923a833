#pragma once
// What the HTTP client hands to its backend, and what comes back. A transport performs one
// request at a time on the client's worker thread: CurlHttpTransport talks to the network,
// ScriptedHttpTransport answers from a table (headless runs, tests of game code).

#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rl {

enum class HttpMethod { kGet, kPostForm };

// Form fields in the order they go out, as plain (not yet encoded) UTF-8 text; the transport
// URL-encodes names and values.
using HttpForm = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string url;  // absolute http:// or https:// URL
  HttpForm form;    // kPostForm only
};

enum class HttpResult {
  kSuccess,        // a 2xx answer arrived in full
  kHttpError,      // an answer arrived with another status (status and body are kept)
  kNetworkError,   // no usable answer: DNS, connect, TLS, timeout, reset
  kTooLarge,       // the body exceeded the size cap; body is empty, never a truncated part
  kNotConfigured,  // the URL was empty (no host configured); nothing was sent
  kRefused,        // not an http/https URL, or not a URL at all; nothing was sent
  kCancelled,      // stopped by Cancel or shutdown (never delivered to a completion)
};

std::string_view HttpResultName(HttpResult result);

struct HttpResponse {
  HttpResult result = HttpResult::kNetworkError;
  long status = 0;    // HTTP status code; 0 when no answer arrived
  std::string body;   // raw bytes (text or an image)
  std::string error;  // one line saying what went wrong; empty on kSuccess
  bool ok() const { return result == HttpResult::kSuccess; }
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Runs one request to its end; called on the client's worker thread only. It returns early
  // with kCancelled once `cancel` reads true. kHttpError need not be set here: the client turns
  // a non-2xx kSuccess into kHttpError.
  virtual HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>& cancel) = 0;
  // Any thread: a Perform blocked on I/O looks at its cancel flag now rather than at its next
  // timeout. Harmless when nothing is running.
  virtual void Interrupt() {}
  virtual std::string_view name() const = 0;
};

}  // namespace rl
