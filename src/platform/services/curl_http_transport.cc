#include "platform/services/curl_http_transport.h"

#include <cctype>
#include <memory>
#include <string_view>

#include "platform/services/curl_api.h"

namespace rl {
namespace {

struct Transfer {
  std::string body;
  size_t cap = 0;
  bool too_large = false;
  // The Content-Length of the answer being received; a redirect or an interim answer (100
  // Continue) starts another header block, with a length of its own.
  std::string content_length;
  // Kept apart from curl's result code, which is the same write error whether the length or the
  // body was refused.
  bool bad_length = false;
};

bool IsDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Trailing CR and LF are stripped too, because curl passes each header line with its line ending.
std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// libcurl takes the last of several Content-Length headers. Two lengths that differ (in two
// headers or in one comma-separated list) leave the body's end unknown, which is how a
// response smuggles a second one in, so such an answer is refused; repeats of one length are
// the same length. A length that is not a number is refused too.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  const std::string_view line(data, bytes);
  // A status line opens a new header block, so the length of a redirect must not be compared with
  // that of the final answer.
  if (line.rfind("HTTP/", 0) == 0) {
    t->content_length.clear();
    return bytes;
  }
  constexpr std::string_view kName = "content-length:";
  if (line.size() < kName.size()) return bytes;
  for (size_t i = 0; i < kName.size(); ++i) {
    // Header names are case-insensitive; kName is already lower case, so only the received side is
    // folded.
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return bytes;
  }
  std::string_view values = line.substr(kName.size());
  for (;;) {
    const size_t comma = values.find(',');
    // Leading zeros go, but the last digit stays: "007" becomes "7" and "0" remains "0". Lengths
    // can then be compared as text, with no number to overflow. For "5, 05" both items reduce to
    // "5" and pass, while "5, 6" fails on the second. An empty item fails the digit test.
    std::string_view value = TrimSpace(values.substr(0, comma));
    while (value.size() > 1 && value.front() == '0') value.remove_prefix(1);
    if (!IsDigits(value) || (!t->content_length.empty() && t->content_length != value)) {
      t->bad_length = true;
      return 0;  // curl fails the transfer with CURLE_WRITE_ERROR
    }
    t->content_length = std::string(value);
    if (comma == std::string_view::npos) break;
    values.remove_prefix(comma + 1);
  }
  return bytes;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Counts bytes actually received, so it also holds when no length was announced. A body of
  // exactly cap bytes passes; with a cap of 10 and 8 bytes held, a chunk of 3 is refused whole.
  if (t->body.size() + bytes > t->cap) {
    t->too_large = true;
    return 0;  // curl fails the transfer with CURLE_WRITE_ERROR
  }
  t->body.append(data, bytes);
  return bytes;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { CurlApi::Get().easy_cleanup(easy); }
};

// Builds name=value&name=value with each part escaped by curl.
bool EncodeForm(const CurlApi& curl, CURL* easy, const HttpForm& form, std::string* out) {
  for (const auto& [name, value] : form) {
    char* n = curl.easy_escape(easy, name.data(), static_cast<int>(name.size()));
    char* v = curl.easy_escape(easy, value.data(), static_cast<int>(value.size()));
    const bool ok = n && v;
    if (ok) {
      if (!out->empty()) out->push_back('&');
      out->append(n).append("=").append(v);
    }
    curl.free(n);
    curl.free(v);
    if (!ok) return false;
  }
  return true;
}

HttpResponse Failure(HttpResult result, std::string error) {
  HttpResponse r;
  r.result = result;
  r.error = std::move(error);
  return r;
}

}  // namespace

CurlHttpTransport::CurlHttpTransport(HttpLimits limits)
    : limits_(limits), user_agent_("Ridgeline/" RL_VERSION) {}

CurlHttpTransport::~CurlHttpTransport() {
  if (void* multi = multi_.load()) CurlApi::Get().multi_cleanup(static_cast<CURLM*>(multi));
}

void CurlHttpTransport::Interrupt() {
  // Before the first request there is no transfer to wake, and nothing is loaded.
  if (void* multi = multi_.load()) CurlApi::Get().multi_wakeup(static_cast<CURLM*>(multi));
}

HttpResponse CurlHttpTransport::Perform(const HttpRequest& request,
                                        const std::atomic<bool>& cancel) {
  const CurlApi& curl = CurlApi::Get();
  if (!curl.error.empty()) return Failure(HttpResult::kNetworkError, curl.error);
  // Only Perform makes the multi handle, and one request runs at a time.
  auto* multi = static_cast<CURLM*>(multi_.load());
  if (!multi) {
    multi = curl.multi_init();
    multi_.store(multi);
  }
  std::unique_ptr<CURL, EasyDeleter> easy(curl.easy_init());
  if (!multi || !easy) return Failure(HttpResult::kNetworkError, "libcurl could not start");
  CURL* e = easy.get();

  const bool https = request.url.rfind("https:", 0) == 0 || request.url.rfind("HTTPS:", 0) == 0;
  Transfer transfer;
  transfer.cap = limits_.max_body_bytes;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::string form;

  curl.easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(e, CURLOPT_MAXREDIRS, limits_.max_redirects);
  curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!limits_.ca_file.empty()) curl.easy_setopt(e, CURLOPT_CAINFO, limits_.ca_file.c_str());
  curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // worker thread: no SIGALRM for DNS timeouts
  curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_timeout_ms);
  curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.total_timeout_ms);
  curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, limits_.low_speed_seconds);
  curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_body_bytes));
  curl.easy_setopt(e, CURLOPT_USERAGENT, user_agent_.c_str());
  curl.easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
  curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl.easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, &ReadHeader);
  curl.easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  if (request.method == HttpMethod::kPostForm) {
    if (!EncodeForm(curl, e, request.form, &form))
      return Failure(HttpResult::kRefused, "form field could not be encoded");
    curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
    curl.easy_setopt(e, CURLOPT_POSTFIELDS, form.c_str());
  } else {
    curl.easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }

  if (curl.multi_add_handle(multi, e) != CURLM_OK)
    return Failure(HttpResult::kNetworkError, "libcurl could not queue the request");
  CURLcode code = CURLE_OK;
  bool done = false;
  bool cancelled = false;
  while (!done) {
    if (cancel.load(std::memory_order_acquire)) {
      cancelled = true;
      break;
    }
    int running = 0;
    if (curl.multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl.multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
        code = msg->data.result;
        done = true;
      }
    }
    // Woken early by data, by a timer of curl's, or by Interrupt().
    if (!done) curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  curl.multi_remove_handle(multi, e);

  if (cancelled) return Failure(HttpResult::kCancelled, "cancelled");
  if (transfer.bad_length) {
    return Failure(HttpResult::kNetworkError, "conflicting or malformed Content-Length headers");
  }
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return Failure(HttpResult::kTooLarge,
                   "response larger than " + std::to_string(limits_.max_body_bytes) + " bytes");
  }
  if (code != CURLE_OK) {
    return Failure(HttpResult::kNetworkError,
                   error_buffer[0] ? std::string(error_buffer) : curl.easy_strerror(code));
  }
  HttpResponse response;
  response.result = HttpResult::kSuccess;
  curl.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(transfer.body);
  return response;
}

}  // namespace rl
