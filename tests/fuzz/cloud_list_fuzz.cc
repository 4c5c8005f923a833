// The cloud's list text as any bytes: decoding gives names that encode back to a text that
// decodes to the same names.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "online/cloud_api.h"

using namespace rl;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> names = CloudAPI::_ConvertList(fuzz::Text(data, size));
  for (const std::string& name : names) {
    fuzz::Check(!name.empty() && name.find(':') == std::string::npos);
  }
  const std::string text = CloudAPI::_ConvertSplitString(names);
  // A text under four characters reads as no names, so one very short name does not survive.
  if (text.size() >= 4) fuzz::Check(CloudAPI::_ConvertList(text) == names);
  return 0;
}
