/*
 * Looks up libcurl's functions by name and gathers them in one shared table, which callers get
 * either complete or, after a failure, holding nothing but an error text.
 */
#include "platform/services/curl_api.h"

#include <dlfcn.h>

#include <type_traits>

namespace rl {
namespace {

CurlApi Load() {
  CurlApi api;
  // RTLD_NOW makes unresolved functions fail here, not at some later call.
  void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = ::dlerror();
    api.error = std::string("libcurl could not be loaded: ") + (why ? why : "unknown error");
    return api;
  }
  bool all = true;
  const auto bind = [&](auto& fn, const char* name) {
    // decltype(fn) is a reference to the field, so it is stripped to get the pointer type to cast
    // to.
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
    all = all && fn;
  };
  bind(api.global_init, "curl_global_init");
  bind(api.easy_init, "curl_easy_init");
  bind(api.easy_cleanup, "curl_easy_cleanup");
  bind(api.easy_setopt, "curl_easy_setopt");
  bind(api.easy_getinfo, "curl_easy_getinfo");
  bind(api.easy_escape, "curl_easy_escape");
  bind(api.easy_strerror, "curl_easy_strerror");
  bind(api.free, "curl_free");
  bind(api.multi_init, "curl_multi_init");
  bind(api.multi_cleanup, "curl_multi_cleanup");
  bind(api.multi_add_handle, "curl_multi_add_handle");
  bind(api.multi_remove_handle, "curl_multi_remove_handle");
  bind(api.multi_perform, "curl_multi_perform");
  bind(api.multi_info_read, "curl_multi_info_read");
  bind(api.multi_poll, "curl_multi_poll");
  bind(api.multi_wakeup, "curl_multi_wakeup");
  bind(api.url, "curl_url");
  bind(api.url_cleanup, "curl_url_cleanup");
  bind(api.url_set, "curl_url_set");
  bind(api.url_get, "curl_url_get");
  if (!all) {
    // Drops the pointers that did bind, so a set error means every pointer is null.
    api = CurlApi{};
    api.error = "libcurl could not be loaded: it lacks a function this game needs";
  } else if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    api = CurlApi{};
    api.error = "libcurl could not start";
  }
  return api;
}

}  // namespace

const CurlApi& CurlApi::Get() {
  // A failed load is kept too: later calls get the same error without another try.
  static const CurlApi api = Load();
  return api;
}

}  // namespace rl
