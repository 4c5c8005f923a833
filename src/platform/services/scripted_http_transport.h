#pragma once
// The HTTP client's headless backend: answers come from a table filled by the test or the run,
// nothing touches the network. A URL with no scripted answer fails as a network error, so an
// empty table is a machine without network. Every request performed is recorded.
//
// Thread-safe: Perform runs on the client's worker while the owner scripts and reads on the main
// thread. After handing the transport to an HttpClient, keep a plain pointer to script it; the
// client owns it.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services/http_transport.h"

namespace rl {

class ScriptedHttpTransport final : public HttpTransport {
 public:
  // Every later request whose URL equals `url` exactly (query included) gets this answer.
  void Respond(std::string url, HttpResponse response);
  // Shorthand for a 200 answer with this body.
  void RespondOk(std::string url, std::string body);
  // Requests performed so far, oldest first.
  std::vector<HttpRequest> requests() const;

  HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>& cancel) override;
  std::string_view name() const override { return "scripted"; }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, HttpResponse, std::less<>> answers_;
  std::vector<HttpRequest> requests_;
};

}  // namespace rl
