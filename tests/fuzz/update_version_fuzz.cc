// The update server's version file as any bytes: a whole number within the 32-bit range, with
// only white space around it and one sign, or no number at all.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "online/update_check.h"

using namespace rl;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const std::optional<int32_t> value = UpdateCheck::ParseVersionText(text);
  if (!value) return 0;
  fuzz::Check(size <= UpdateCheck::kMaxVersionText);
  const size_t first = text.find_first_not_of(" \t\r\n\v\f");
  const size_t last = text.find_last_not_of(" \t\r\n\v\f");
  fuzz::Check(first != std::string_view::npos);
  std::string number(text.substr(first, last - first + 1));
  const size_t digits = number[0] == '+' || number[0] == '-' ? 1 : 0;
  fuzz::Check(number.size() > digits &&
              number.find_first_not_of("0123456789", digits) == std::string::npos);
  // The same number as the C library reads it.
  fuzz::Check(std::strtoll(number.c_str(), nullptr, 10) == *value);
  return 0;
}
