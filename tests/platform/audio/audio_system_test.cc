// The listener goes where the player looks: the "MainCamera", else the base camera drawn last,
// and on to another when that one is switched off.

#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/null_audio_backend.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace rl {
namespace {

TEST(AudioListenerTest, FollowsTheActiveCamera) {
  Engine engine;
  // Heard, as a speaker is: a silent backend has no listener to place.
  auto* null = dynamic_cast<NullAudioBackend*>(
      &AudioSystem::Install(engine, std::make_unique<NullAudioBackend>(engine.time_source(), true))
           .backend());
  ASSERT_NE(null, nullptr);
  const auto camera = [&](const char* name, Vector3 at, float depth) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform().set_position(at);
    Camera* c = o->AddComponent<Camera>();
    c->depth = depth;
    return c;
  };
  camera("Low", {1, 0, 0}, 0);
  Camera* high = camera("High", {5, 0, 0}, 2);
  Camera* overlay = camera("Overlay", {7, 0, 0}, 9);
  overlay->renderType = CameraRenderType::kOverlay;
  engine.RunFrames(1, 0.02f);
  EXPECT_EQ(null->listenerPosition(), (Vector3{5, 0, 0}));
  // The camera moves: the listener with it, every frame.
  high->transform().set_position({5, 1, 0});
  engine.RunFrames(1, 0.02f);
  EXPECT_EQ(null->listenerPosition(), (Vector3{5, 1, 0}));

  Camera* main = camera("Main", {9, 0, 0}, -1);
  main->gameObject()->set_tag("MainCamera");
  engine.RunFrames(31, 0.02f);  // found within half a second
  EXPECT_EQ(null->listenerPosition(), (Vector3{9, 0, 0}));
  main->gameObject()->SetActive(false);
  engine.RunFrames(1, 0.02f);
  EXPECT_EQ(null->listenerPosition(), (Vector3{5, 1, 0}));
}

}  // namespace
}  // namespace rl
