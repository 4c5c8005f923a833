#pragma once
// What the last frame cost the GPU side, for benchmarks and tests.

namespace rl {

struct RenderStats {
  int draw_calls = 0;  // every glDraw* of the frame, shadows, sky and UI included
  int triangles = 0;
  int shadow_draw_calls = 0;
  int ui_quads = 0;
  int text_layouts = 0;    // labels whose text was laid out again this frame
  int particle_quads = 0;  // puffs and shadow blobs, in one draw call
  int static_batches = 0;  // batches built for the current scene
  void Reset() {
    const int batches = static_batches;
    *this = {};
    static_batches = batches;
  }
};

}  // namespace rl
