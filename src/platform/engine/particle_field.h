#pragma once
// Loose visual bits drawn over the scene: a fixed pool of soft camera-facing puffs (dust, mud,
// spray, snow) and the blob shadows of vehicles. Game code emits puffs and places blobs; the
// field moves its puffs once a frame on game time (after LateUpdate); the SDL renderer draws
// all of it in one instanced call after the opaque scene. Only a run that draws pictures has a
// field (the SDL backend installs it), so in a headless run FindSystem<ParticleField>() is
// nullptr and nothing is spent. Purely visual: the simulation never reads it and it adds
// nothing to the state hash.
//
// The pool never grows past `capacity`, nor past the engine's QualityTiers level's share of it
// (a quarter on the low tier): an emission into a full pool replaces a live puff (a rotating
// cursor picks which). While that share is 0, emissions are refused and the pool is emptied. Blobs
// last one frame: placed in Update or LateUpdate, gone when the next frame starts; the renderer
// shows them only in pictures drawn without a shadow map, so they never double a real shadow. Main
// thread only; nothing allocates after construction.

#include <cstddef>
#include <vector>

#include "core/vector.h"
#include "platform/engine/engine_system.h"

namespace rl {

class Engine;

struct Particle {
  Vector3 position;    // world, m
  Vector3 velocity;    // world, m/s
  Color color;         // albedo; a is the opacity at its thickest
  float size = 0.3f;   // m across at birth
  float grow = 0;      // m across gained per second
  float life = 1;      // s it lasts
  float age = 0;       // s since birth
  float gravity = 1;   // share of 9.81 m/s² pulling it down; negative floats it up
  float drag = 0;      // 1/s: share of its velocity lost per second
  float angle = 0;     // radians, the quad's turn on screen (variety)
  float hardness = 0;  // 0 a soft puff .. 1 a hard-edged clod or drop

  float diameter() const { return size + grow * age; }
  // Fades in over its first tenth of life and out over its last half.
  float opacity() const;
};

// A dark soft rounded rectangle lying on the ground.
struct ShadowBlob {
  Vector3 centre;            // world, on the ground
  Vector3 normal{0, 1, 0};   // world, unit, away from the ground
  Vector3 forward{0, 0, 1};  // world, unit, in the ground's plane: the long axis
  float half_length = 2;     // m along forward
  float half_width = 1;      // m across
  float darkness = 0.5f;     // 0..1, opacity in the middle
};

class ParticleField : public EngineSystem {
 public:
  static constexpr size_t kDefaultCapacity = 512;
  static constexpr size_t kMaxBlobs = 16;

  explicit ParticleField(Engine& engine, size_t capacity = kDefaultCapacity);
  // The engine's field, added when it has none.
  static ParticleField& Install(Engine& engine);

  // False (and nothing added) while the quality tier allows no particles.
  bool Emit(const Particle& p);
  // False when kMaxBlobs are already placed this frame.
  bool PlaceBlob(const ShadowBlob& blob);
  // Whether the quality tier lets puffs be emitted now.
  bool enabled() const { return limit() > 0; }
  // How many puffs the quality tier lets live at once: `capacity` times its share.
  size_t limit() const;

  const std::vector<Particle>& particles() const { return particles_; }
  const std::vector<ShadowBlob>& blobs() const { return blobs_; }
  size_t capacity() const { return capacity_; }
  void Clear();

  // Ages, moves and retires puffs by dt seconds of game time.
  void Advance(float dt);

  void BeforeFixedSteps() override { blobs_.clear(); }
  void AfterLateUpdate() override;
  void BeforeSceneUnload() override { Clear(); }

 private:
  Engine& engine_;
  size_t capacity_;
  size_t cursor_ = 0;  // the next live puff a full pool gives up
  std::vector<Particle> particles_;
  std::vector<ShadowBlob> blobs_;
};

}  // namespace rl
