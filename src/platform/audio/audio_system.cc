/*
 * Owns the backend and the loaded clips for one engine, and after each frame's updates hands the
 * camera's pose to the backend. Ensure and Install both look for an existing system first, so
 * whichever runs first settles which backend the engine keeps. The group gains are only stored
 * here; a sound reads them when it pushes its own gain.
 */
#include "platform/audio/audio_system.h"

#include "core/log.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace rl {

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine), backend_(std::move(backend)) {
  // Ensure passes nullptr to get here, and so may Install; either way backend() always has an
  // object to return.
  if (!backend_) backend_ = std::make_unique<NullAudioBackend>(engine.time_source());
}

AudioSystem& AudioSystem::Ensure(Engine& engine) {
  if (AudioSystem* s = engine.GetSystem<AudioSystem>()) return *s;
  return *engine.AddSystem(std::make_unique<AudioSystem>(engine, nullptr));
}

AudioSystem& AudioSystem::Install(Engine& engine, std::unique_ptr<AudioBackend> backend) {
  if (AudioSystem* s = engine.GetSystem<AudioSystem>()) {
    Log::Warning("Audio: a " + std::string(s->backend().name()) +
                 " backend is already in use; the new one is not installed");
    return *s;
  }
  return *engine.AddSystem(std::make_unique<AudioSystem>(engine, std::move(backend)));
}

AudioClipPtr AudioSystem::LoadClip(std::string_view content_path, std::string* error) {
  const std::string key(content_path);
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  const std::filesystem::path rel(key);
  bool escapes = rel.empty() || rel.is_absolute();
  // Judged part by part: "a/../b.wav" is refused although it would stay inside, while a name like
  // "a..b.wav" passes.
  for (const auto& part : rel)
    if (part == "..") escapes = true;
  if (escapes) {
    if (error) *error = "'" + key + "' is not a path inside the content folder";
    return nullptr;
  }
  const std::filesystem::path file = engine_.settings().content_dir / rel;
  AudioClipPtr clip = rel.extension() == ".ogg" ? AudioClip::OpenStream(file, error, key)
                                                : AudioClip::LoadWav(file, error, key);
  // Failures are not kept, so the next call for that path tries the file again.
  if (clip) clips_.emplace(key, clip);
  return clip;
}

void AudioSystem::AfterLateUpdate() {
  if (backend_->silent()) return;  // nobody listens: no ears to place
  // Cameras are looked for twice a second at most (or when the one in use goes away), not
  // every frame: the search walks every object.
  Camera* camera = listener_camera_.get();
  // The countdown comes last, so it only runs while the camera in use is good. It starts at 0,
  // which makes the first frame search.
  if (!camera || !camera->isActiveAndEnabled() || --frames_to_camera_search_ <= 0) {
    frames_to_camera_search_ = 30;
    camera = Camera::main();
    if (!camera)
      engine_.ForEachObjectOfType<Camera>([&](Camera* c) {
        if (c->isActiveAndEnabled() && c->renderType == CameraRenderType::kBase &&
            (!camera || c->depth > camera->depth))
          camera = c;
      });
    listener_camera_ = camera;
  }
  // With no camera the listener stays where it was last put, but the backend still gets its
  // update.
  if (camera) {
    const Transform& t = camera->transform();
    backend_->SetListener(t.position(), t.forward(), t.up());
  }
  backend_->Update();
}

float AudioSystem::groupGain(SoundGroup group) const {
  return group == SoundGroup::kMusic ? music_gain_ : effects_gain_;
}

void AudioSystem::SetGroupGain(SoundGroup group, float gain) {
  // NaN needs its own test because clamp would let it through.
  const float g = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
  (group == SoundGroup::kMusic ? music_gain_ : effects_gain_) = g;
}

}  // namespace rl
