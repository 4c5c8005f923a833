/*
 * Answers HTTP requests from a map keyed by URL: the scripting calls fill it and Perform looks it
 * up, with one mutex guarding both the map and the request log.
 */
#include "platform/services/scripted_http_transport.h"

#include <utility>

namespace rl {

void ScriptedHttpTransport::Respond(std::string url, HttpResponse response) {
  std::lock_guard lock(mutex_);
  // Scripting a URL again replaces its earlier answer.
  answers_[std::move(url)] = std::move(response);
}

void ScriptedHttpTransport::RespondOk(std::string url, std::string body) {
  HttpResponse response;
  response.result = HttpResult::kSuccess;
  response.status = 200;
  response.body = std::move(body);
  Respond(std::move(url), std::move(response));
}

std::vector<HttpRequest> ScriptedHttpTransport::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

HttpResponse ScriptedHttpTransport::Perform(const HttpRequest& request,
                                            const std::atomic<bool>& cancel) {
  std::lock_guard lock(mutex_);
  // Logged before the cancel check, so cancelled and unanswered requests show up in requests()
  // too.
  requests_.push_back(request);
  if (cancel.load()) return HttpResponse{HttpResult::kCancelled, 0, "", "cancelled"};
  if (auto it = answers_.find(request.url); it != answers_.end()) return it->second;
  return HttpResponse{HttpResult::kNetworkError, 0, "", "no network (no scripted answer)"};
}

}  // namespace rl
