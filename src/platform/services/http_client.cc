/*
 * Runs HTTP requests one at a time on a worker thread and hands the answers back on the main
 * thread. Send checks the URL, files the completion under a new id and queues a job; Run takes
 * jobs in order, calls the transport and stores each answer in finished_. Poll then matches
 * answers to completions by id, so erasing an entry from completions_ is enough to silence a
 * request. The mutex guards the queue, the finished list, the stop flag and the in-flight id,
 * while completions_ is touched by the main thread alone and needs no lock.
 */
#include "platform/services/http_client.h"

#include <cctype>
#include <utility>

#include "core/log.h"
#include "platform/engine/config.h"
#include "platform/engine/engine.h"
#include "platform/services/curl_api.h"
#include "platform/services/scripted_http_transport.h"

namespace rl {
namespace {

// The result is a view into the caller's text, so it must not outlive it. The casts matter because
// std::isspace is undefined for negative char values, which UTF-8 bytes can give.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Gives "" both for a part the URL lacks and for a failed lookup. The text is allocated by
// libcurl, so it is copied and then released with libcurl's own free.
std::string Part(const CurlApi& curl, CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl.url_get(url, part, &text, 0) != CURLUE_OK || !text) return "";
  std::string out(text);
  curl.free(text);
  return out;
}

struct CheckedUrl {
  bool ok = false;
  std::string url;  // curl's normalised form, scheme in lower case
  std::string log;  // scheme://host[:port]/path: no credentials, no query
};

CheckedUrl Check(const std::string& raw) {
  CheckedUrl out;
  const CurlApi& curl = CurlApi::Get();
  if (!curl.error.empty()) {
    out.log = "(" + curl.error + ")";
    return out;
  }
  // The handle frees itself on each return below.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl.url(), curl.url_cleanup);
  if (!url || curl.url_set(url.get(), CURLUPART_URL, raw.c_str(), 0) != CURLUE_OK) {
    out.log = "(not a URL)";
    return out;
  }
  const std::string scheme = Part(curl, url.get(), CURLUPART_SCHEME);
  const std::string host = Part(curl, url.get(), CURLUPART_HOST);
  const std::string port = Part(curl, url.get(), CURLUPART_PORT);
  if (scheme.empty()) {
    out.log = "(not a URL)";
    return out;
  }
  out.log = scheme + "://" + host + (port.empty() ? "" : ":" + port) +
            Part(curl, url.get(), CURLUPART_PATH);
  out.ok = (scheme == "http" || scheme == "https") && !host.empty();
  if (out.ok) out.url = Part(curl, url.get(), CURLUPART_URL);
  return out;
}

}  // namespace

std::string_view HttpResultName(HttpResult result) {
  switch (result) {
    case HttpResult::kSuccess:
      return "success";
    case HttpResult::kHttpError:
      return "HTTP error";
    case HttpResult::kNetworkError:
      return "network error";
    case HttpResult::kTooLarge:
      return "too large";
    case HttpResult::kNotConfigured:
      return "not configured";
    case HttpResult::kRefused:
      return "refused";
    case HttpResult::kCancelled:
      return "cancelled";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new enumerator is not handled.
  return "unknown";
}

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport)
    : transport_(std::move(transport)) {
  if (!transport_) transport_ = std::make_unique<ScriptedHttpTransport>();
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
    // Set under the same lock as stop_: Run clears this flag only after seeing stop_ false under
    // that lock, so it cannot wipe out the shutdown's cancel.
    cancel_in_flight_.store(true, std::memory_order_release);
  }
  wake_.notify_one();
  transport_->Interrupt();
  // The worker uses the transport and the other members, so it must have ended before they are
  // destroyed. It was never started if no request got as far as the queue.
  if (worker_.joinable()) worker_.join();
}

HttpClient& HttpClient::Ensure(Engine& engine) {
  if (HttpClient* c = engine.GetSystem<HttpClient>()) return *c;
  return *engine.AddSystem(std::make_unique<HttpClient>(nullptr));
}

HttpClient& HttpClient::Install(Engine& engine, std::unique_ptr<HttpTransport> transport) {
  if (HttpClient* c = engine.GetSystem<HttpClient>()) {
    Log::Warning("HTTP: a " + std::string(c->transport().name()) +
                 " transport is already in use; the new one is not installed");
    // The transport passed in is destroyed on return.
    return *c;
  }
  return *engine.AddSystem(std::make_unique<HttpClient>(std::move(transport)));
}

std::string HttpClient::ConfiguredUrl(const Config& config, std::string_view host_key,
                                      std::string_view path) {
  std::string host(Trim(config.GetString(host_key, "")));
  if (host.empty()) return "";
  if (host.find("://") == std::string::npos) host = "https://" + host;
  while (!host.empty() && host.back() == '/') host.pop_back();
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path.empty() ? host : host + "/" + std::string(path);
}

std::string HttpClient::SecureUrl(const Config& config, std::string_view host_key,
                                  std::string_view path) {
  std::string url = ConfiguredUrl(config, host_key, path);
  if (url.empty()) return url;
  const size_t scheme_end = url.find("://");
  std::string scheme = url.substr(0, scheme_end);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "https") return url;
  // insert reports true only for a key not seen before, which limits the warning to one per host
  // key.
  if (refused_hosts_logged_.insert(std::string(host_key)).second)
    Log::Warning("HTTP: " + std::string(host_key) + " is not an https:// host; it is not used");
  return "";
}

HttpClient::RequestId HttpClient::Get(std::string url, Completion done) {
  return Send(HttpRequest{HttpMethod::kGet, std::move(url), {}}, std::move(done));
}

HttpClient::RequestId HttpClient::PostForm(std::string url, HttpForm fields, Completion done) {
  return Send(HttpRequest{HttpMethod::kPostForm, std::move(url), std::move(fields)},
              std::move(done));
}

HttpClient::RequestId HttpClient::Send(HttpRequest request, Completion done) {
  const RequestId id = next_id_++;
  const char* method = request.method == HttpMethod::kGet ? "GET " : "POST ";
  if (Trim(request.url).empty()) {
    completions_[id] = Waiting{std::move(done), method + std::string("(no host configured)")};
    // Goes through finished_ like a real answer, so the completion waits for Poll and never runs
    // inside Send.
    Complete(id, HttpResponse{HttpResult::kNotConfigured, 0, "", "no host configured"});
    return id;
  }
  CheckedUrl checked = Check(request.url);
  if (!checked.ok) {
    // The refused text may be anything; only its scheme-and-host part goes to the log.
    completions_[id] = Waiting{std::move(done), method + checked.log};
    Complete(id, HttpResponse{HttpResult::kRefused, 0, "", "not an http or https URL"});
    return id;
  }
  completions_[id] = Waiting{std::move(done), method + checked.log};
  // What is sent is the form that was checked, not the caller's raw text.
  request.url = std::move(checked.url);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Job{id, std::move(request)});
    if (!worker_.joinable()) worker_ = std::thread(&HttpClient::Run, this);
  }
  wake_.notify_one();
  return id;
}

void HttpClient::Cancel(RequestId id) {
  // Nothing erased means the id is unknown or its completion has already been taken by Poll, so
  // there is nothing left to stop.
  if (completions_.erase(id) == 0) return;
  bool interrupt = false;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [id](const Job& j) { return j.id == id; });
    std::erase_if(finished_, [id](const Finished& f) { return f.id == id; });
    // Compared under the lock because Run changes in_flight_ and resets the flag together there; a
    // cancel for one job therefore cannot hit the next.
    if (in_flight_ == id) {
      cancel_in_flight_.store(true, std::memory_order_release);
      interrupt = true;
    }
  }
  if (interrupt) transport_->Interrupt();
}

int HttpClient::Poll() {
  std::vector<Finished> finished;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole batch lets completions run without the lock, which Send and Cancel need to
    // take themselves. Answers added meanwhile wait for the next Poll.
    finished.swap(finished_);
  }
  int ran = 0;
  for (Finished& f : finished) {
    auto it = completions_.find(f.id);
    if (it == completions_.end()) continue;  // cancelled meanwhile
    // Moved out and erased before the call, since the completion may itself add or remove entries
    // in completions_.
    Waiting waiting = std::move(it->second);
    completions_.erase(it);
    HttpResponse& r = f.response;
    if (r.result == HttpResult::kCancelled) continue;
    if (r.result != HttpResult::kSuccess && r.result != HttpResult::kNotConfigured)
      Log::Warning("HTTP " + waiting.what + " failed: " + r.error);
    if (waiting.done) waiting.done(r);
    ++ran;
  }
  return ran;
}

void HttpClient::Complete(RequestId id, HttpResponse response) {
  std::lock_guard lock(mutex_);
  finished_.push_back(Finished{id, std::move(response)});
}

void HttpClient::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The predicate also catches a job or stop signalled before the wait began, and ignores
      // spurious wake-ups.
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      in_flight_ = job.id;
      cancel_in_flight_.store(false, std::memory_order_release);
    }
    // Runs without the lock, so the main thread can queue, cancel and poll during a slow transfer.
    HttpResponse response = transport_->Perform(job.request, cancel_in_flight_);
    // A 404 that the transport reports as kSuccess becomes kHttpError with "HTTP status 404"; its
    // status and body are kept.
    if (response.result == HttpResult::kSuccess &&
        (response.status < 200 || response.status > 299)) {
      response.result = HttpResult::kHttpError;
      response.error = "HTTP status " + std::to_string(response.status);
    }
    std::lock_guard lock(mutex_);
    in_flight_ = 0;
    if (stop_) return;
    finished_.push_back(Finished{job.id, std::move(response)});
  }
}

}  // namespace rl
