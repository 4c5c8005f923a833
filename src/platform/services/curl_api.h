#pragma once
// libcurl, opened at its first use rather than linked. It and the thirty-odd libraries it pulls
// in (TLS, Kerberos, LDAP, SSH, ...) took a quarter of the instructions from start to the main
// menu to bind, and most runs never make a request: the HTTP worker opens it for the first
// request, and the URL checks when a host is configured. Include this instead of
// <curl/curl.h> and call through CurlApi::Get().

// Calls go through CurlApi's pointers, not curl's type-checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <string>

namespace rl {

struct CurlApi {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_escape) easy_escape = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_free) free = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  // Why libcurl could not be opened or started; empty when every pointer above is set.
  std::string error;

  // Opened and initialised (curl_global_init) once per process, by whichever thread asks
  // first; kept until the process ends. Thread-safe.
  static const CurlApi& Get();
};

}  // namespace rl
