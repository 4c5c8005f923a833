#pragma once
// The engine's sound service: the backend every AudioSource and EngineSound plays through, and
// the clips loaded from content, once each.
//
// The app installs the real backend right after making the engine, before any scene loads:
//   AudioSystem::Install(engine, OpenALAudioBackend::CreateOrNull(engine.time_source()));
// Without that the first sound user gets a NullAudioBackend on the engine's clock (headless).
//
// The listener follows the active camera after every frame's updates: the one tagged
// "MainCamera", else the base camera drawn last (highest depth), so placed voices are heard
// from where the player looks. A silent backend (NullAudioBackend::silent) has no listener and
// is left alone.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/handle.h"
#include "platform/audio/audio_backend.h"
#include "platform/engine/engine_system.h"

namespace rl {

class Camera;
class Engine;

// The player's two volume groups: music players and everything else.
enum class SoundGroup { kEffects, kMusic };

class AudioSystem : public EngineSystem {
 public:
  AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend);

  // The engine's audio system, made with a null backend on first use.
  static AudioSystem& Ensure(Engine& engine);
  // Makes the system with this backend. If the engine already has one (a sound was made
  // first) that one stays and the call is logged: voices cannot move between backends.
  static AudioSystem& Install(Engine& engine, std::unique_ptr<AudioBackend> backend);

  AudioBackend& backend() { return *backend_; }

  // Linear amplitude of a group, 0..1, multiplying each sound's own volume; 1 until set.
  float groupGain(SoundGroup group) const;
  void SetGroupGain(SoundGroup group, float gain);

  // A WAV by its path inside the content folder ("sounds/engine_idle.wav"); kept for the
  // engine's life. nullptr with *error for an absolute path, a path leaving the folder with
  // "..", or an unreadable file.
  AudioClipPtr LoadClip(std::string_view content_path, std::string* error);

  void AfterLateUpdate() override;

 private:
  Engine& engine_;
  std::unique_ptr<AudioBackend> backend_;
  float effects_gain_ = 1;
  float music_gain_ = 1;
  std::map<std::string, AudioClipPtr, std::less<>> clips_;
  Handle<Camera> listener_camera_;
  int frames_to_camera_search_ = 0;
};

}  // namespace rl
