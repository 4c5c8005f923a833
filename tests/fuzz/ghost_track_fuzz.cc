// Ghost file bytes as any bytes: refused with a reason, or read within the caps into a track that
// writes back to the same bytes and answers poses anywhere along it.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "levels/ghost_track.h"

using namespace rl;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GhostTrack track;
  std::string error;
  if (!GhostTrack::Decode(fuzz::Text(data, size), &track, &error)) {
    fuzz::Check(!error.empty());
    return 0;
  }
  fuzz::Check(!track.poses.empty() && track.poses.size() <= GhostTrack::kMaxSamples);
  fuzz::Check(track.splits_ms.size() <= GhostTrack::kMaxCheckpoints);
  for (const double at : {-1.0, 0.0, 1.5, 1e9}) {
    const GhostPose p = track.PoseAt(at);
    fuzz::Check(std::isfinite(p.position.x) && std::isfinite(p.rotation.w));
  }
  // What was read writes out again, and reads back as the same track.
  std::string bytes;
  fuzz::Check(track.Encode(&bytes, &error));
  GhostTrack again;
  fuzz::Check(GhostTrack::Decode(bytes, &again, &error));
  fuzz::Check(again.finish_ms == track.finish_ms && again.splits_ms == track.splits_ms &&
              again.poses.size() == track.poses.size());
  return 0;
}
