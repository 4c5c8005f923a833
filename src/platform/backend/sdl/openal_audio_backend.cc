#include "platform/backend/sdl/openal_audio_backend.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "core/log.h"
#include "platform/audio/null_audio_backend.h"

namespace rl {
namespace {

// OpenAL Soft probes ALSA, whose library prints its complaints ("ALSA lib ...: cannot find
// card '0'") straight to stderr when the machine has no sound card. Our own one-line warning
// says what matters, so ALSA's lines go nowhere.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

struct OpenALAudioBackend::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;

  struct Voice {
    ALuint source = 0;  // 0: no AL source could be made; the voice stays silent
    AudioClipPtr clip;
  };
  std::map<AudioVoice, Voice> voices;
  struct Buffer {
    ALuint id = 0;
    std::weak_ptr<const AudioClip> clip;
  };
  std::map<std::uint64_t, Buffer> buffers;  // by AudioClip::id
  AudioVoice next = 1;

  ~Impl() {
    if (context) {
      BindContext();
      for (auto& [id, v] : voices)
        if (v.source) alDeleteSources(1, &v.source);
      for (auto& [id, b] : buffers) alDeleteBuffers(1, &b.id);
      if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }

  // AL calls act on the process's current context; another backend (a test's loopback) may
  // have taken it.
  void BindContext() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }

  ALuint Source(AudioVoice voice) const {
    auto it = voices.find(voice);
    return it == voices.end() ? 0 : it->second.source;
  }

  ALuint BufferFor(const AudioClipPtr& clip) {
    auto it = buffers.find(clip->id());
    if (it != buffers.end()) return it->second.id;
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return 0;
    const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(id, format, clip->data().data(),
                 static_cast<ALsizei>(clip->data().size() * sizeof(std::int16_t)),
                 clip->frequency());
    if (alGetError() != AL_NO_ERROR) {
      Log::Warning("Audio: OpenAL refused the clip " + clip->name());
      alDeleteBuffers(1, &id);
      return 0;
    }
    buffers[clip->id()] = Buffer{id, clip};
    return id;
  }
};

OpenALAudioBackend::OpenALAudioBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenALAudioBackend::~OpenALAudioBackend() = default;

std::unique_ptr<AudioBackend> OpenALAudioBackend::CreateOrNull(const TimeSource& clock,
                                                               const char* device_name) {
  auto impl = std::make_unique<Impl>();
  snd_lib_error_set_handler(&SilentAlsaError);
  // OpenAL Soft logs its failed device probes at its default level too; it reads the level once,
  // at its first call. A level the player set in the environment stays.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  impl->device = alcOpenDevice(device_name);
  if (impl->device) impl->context = alcCreateContext(impl->device, nullptr);
  if (!impl->device || !impl->context || !alcMakeContextCurrent(impl->context)) {
    Log::Warning(std::string("Audio: no sound device") +
                 (device_name ? std::string(" '") + device_name + "'" : std::string()) +
                 ", running silent");
    return std::make_unique<NullAudioBackend>(clock);
  }
  return std::unique_ptr<AudioBackend>(new OpenALAudioBackend(std::move(impl)));
}

std::unique_ptr<OpenALAudioBackend> OpenALAudioBackend::CreateLoopback(int sample_rate,
                                                                       std::string* error) {
  const auto fail = [&](const char* why) {
    if (error) *error = why;
    return nullptr;
  };
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
    return fail("OpenAL has no ALC_SOFT_loopback");
  auto impl = std::make_unique<Impl>();
  impl->loopback = true;
  impl->device = alcLoopbackOpenDeviceSOFT(nullptr);
  if (!impl->device) return fail("cannot open an OpenAL loopback device");
  if (!alcIsRenderFormatSupportedSOFT(impl->device, sample_rate, ALC_STEREO_SOFT, ALC_SHORT_SOFT))
    return fail("the loopback device cannot render 16-bit stereo at that rate");
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_SHORT_SOFT,
                          ALC_FREQUENCY,
                          sample_rate,
                          0};
  impl->context = alcCreateContext(impl->device, attrs);
  if (!impl->context || !alcMakeContextCurrent(impl->context))
    return fail("cannot make an OpenAL context on the loopback device");
  return std::unique_ptr<OpenALAudioBackend>(new OpenALAudioBackend(std::move(impl)));
}

bool OpenALAudioBackend::RenderSamples(std::int16_t* out, int frames) {
  if (!impl_->loopback || frames < 0 || !out) return false;
  impl_->BindContext();
  alcRenderSamplesSOFT(impl_->device, out, frames);
  return true;
}

AudioVoice OpenALAudioBackend::CreateVoice() {
  impl_->BindContext();
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    Log::Warning("Audio: OpenAL has no free source; a sound stays silent");
    source = 0;
  } else {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
  }
  const AudioVoice id = impl_->next++;
  impl_->voices[id] = Impl::Voice{source, nullptr};
  return id;
}

void OpenALAudioBackend::DestroyVoice(AudioVoice voice) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end()) return;
  impl_->BindContext();
  if (it->second.source) {
    alSourceStop(it->second.source);
    alDeleteSources(1, &it->second.source);
  }
  impl_->voices.erase(it);
}

void OpenALAudioBackend::SetClip(AudioVoice voice, AudioClipPtr clip) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end()) return;
  impl_->BindContext();
  const ALuint source = it->second.source;
  if (source) {
    alSourceStop(source);
    const ALuint buffer = clip ? impl_->BufferFor(clip) : 0;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  }
  it->second.clip = std::move(clip);
}

void OpenALAudioBackend::Play(AudioVoice voice) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end() || !it->second.source || !it->second.clip) return;
  impl_->BindContext();
  alSourceStop(it->second.source);  // so a playing voice restarts from the start
  alSourcePlay(it->second.source);
}

void OpenALAudioBackend::Stop(AudioVoice voice) {
  if (const ALuint s = impl_->Source(voice)) {
    impl_->BindContext();
    alSourceStop(s);
  }
}

void OpenALAudioBackend::SetLooping(AudioVoice voice, bool loop) {
  if (const ALuint s = impl_->Source(voice)) {
    impl_->BindContext();
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
}

void OpenALAudioBackend::SetGain(AudioVoice voice, float gain) {
  if (const ALuint s = impl_->Source(voice)) {
    impl_->BindContext();
    alSourcef(s, AL_GAIN, std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f));
  }
}

void OpenALAudioBackend::SetMasterGain(float gain) {
  if (!impl_->context) return;
  impl_->BindContext();
  alListenerf(AL_GAIN, std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f));
}

void OpenALAudioBackend::SetPitch(AudioVoice voice, float pitch) {
  if (const ALuint s = impl_->Source(voice)) {
    impl_->BindContext();
    alSourcef(s, AL_PITCH, std::isnan(pitch) ? 1.0f : std::clamp(pitch, kMinPitch, kMaxPitch));
  }
}

bool OpenALAudioBackend::IsPlaying(AudioVoice voice) const {
  const ALuint s = impl_->Source(voice);
  if (!s) return false;
  impl_->BindContext();
  ALint state = AL_STOPPED;
  alGetSourcei(s, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

float OpenALAudioBackend::PlaybackTime(AudioVoice voice) const {
  const ALuint s = impl_->Source(voice);
  if (!s) return 0;
  impl_->BindContext();
  ALfloat seconds = 0;
  alGetSourcef(s, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void OpenALAudioBackend::Update() {
  impl_->BindContext();
  for (auto it = impl_->buffers.begin(); it != impl_->buffers.end();) {
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.id);
      it = impl_->buffers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace rl
