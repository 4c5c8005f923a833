// Replay file bytes (as Decode reads them, after the deflated part is unpacked) as any bytes:
// refused with a reason, or read within the caps into a recording that writes back and reads
// again as the same run, its scene start included.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/engine/input_recording.h"

using namespace rl;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputRecording recording;
  std::string error;
  if (!InputRecording::Decode(fuzz::Text(data, size), &recording, &error)) {
    fuzz::Check(!error.empty());
    return 0;
  }
  fuzz::Check(recording.frames.size() <= InputRecording::kMaxFrames);
  fuzz::Check(InputRecording::IsStorableSceneName(recording.scene));
  if (recording.start) {
    fuzz::Check(recording.start->settings.size() <= InputRecording::kMaxSettings);
    fuzz::Check(recording.start->clock.frame_count >= 0);
  }
  std::string bytes;
  fuzz::Check(recording.Encode(&bytes, &error));
  InputRecording again;
  fuzz::Check(InputRecording::Decode(bytes, &again, &error));
  fuzz::Check(again.frames.size() == recording.frames.size() &&
              again.end_hash == recording.end_hash &&
              again.start.has_value() == recording.start.has_value());
  return 0;
}
