// The geolocation service's reply as any bytes: nothing, "ERR", or a code of 2 or 3 letters
// that is the reply's third non-empty line.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "online/ganalytics.h"

using namespace rl;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply = fuzz::Text(data, size);
  const std::optional<std::string> code = Ganalytics::LocationCodeOf(reply);
  if (!code) {
    fuzz::Check(size <= Ganalytics::kMaxLocationReply);
    return 0;
  }
  if (*code == "ERR") return 0;
  fuzz::Check(code->size() >= 2 && code->size() <= 3);
  for (char c : *code) fuzz::Check((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  fuzz::Check(reply.find(*code) != std::string_view::npos);
  return 0;
}
