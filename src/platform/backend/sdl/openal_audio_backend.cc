/*
 * Plays the engine's voices through OpenAL, on a sound device or on a loopback device that renders
 * into memory. Each voice id maps to an AL source; a short clip is uploaded whole into a buffer
 * shared by the voices that use it, while a streamed clip is decoded piece by piece into buffers
 * owned by its voice. The per-frame update keeps those streams fed and frees buffers whose clips
 * are gone, so it has to run more often than the queued sound lasts. AL calls depend on the
 * process-wide current context, so methods bind their own before making them.
 */
#include "platform/backend/sdl/openal_audio_backend.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include "core/log.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/audio/vorbis_stream.h"

namespace rl {
namespace {

// OpenAL Soft probes ALSA, whose library prints its complaints ("ALSA lib ...: cannot find
// card '0'") straight to stderr when the machine has no sound card. Our own one-line warning
// says what matters, so ALSA's lines go nowhere.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// A streamed clip plays from a few buffers decoded ahead, refilled as the source finishes
// each one: kStreamBuffers x 1/kBuffersPerSecond s = 400 ms of sound in flight, enough for a
// frame that takes a quarter of a second; a longer stall restarts the source where it ran dry.
constexpr int kStreamBuffers = 4;
constexpr int kBuffersPerSecond = 10;

}  // namespace

// Owns the device, the context and the AL objects made in it. The static helpers do not bind the
// context themselves; their callers must have done so.
struct OpenALAudioBackend::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;

  // queued mirrors the AL source's own queue, so whatever empties or advances one must do the same
  // to the other.
  struct Stream {
    std::unique_ptr<VorbisStream> decoder;
    std::array<ALuint, kStreamBuffers> buffers{};
    std::deque<std::pair<ALuint, int>> queued;  // buffer, frames, oldest first
    std::vector<std::int16_t> scratch;
    bool playing = false;  // from Play until Stop or the end of a non-looping track
    long played = 0;       // frames of the buffers the source has finished
  };
  // Destroying a Voice does not free its stream's AL buffers, which are plain ids; DeleteStream
  // has to run before a voice is erased or its stream replaced.
  struct Voice {
    ALuint source = 0;  // 0: no AL source could be made; the voice stays silent
    AudioClipPtr clip;
    std::unique_ptr<Stream> stream;  // for a streamed clip
    bool loop = false;
  };

  // AL refuses to delete a buffer that is still attached to a source, so the source is stopped and
  // its queue detached first.
  static void DeleteStream(Voice& v) {
    if (!v.stream) return;
    if (v.source) {
      alSourceStop(v.source);
      alSourcei(v.source, AL_BUFFER, 0);
    }
    alDeleteBuffers(kStreamBuffers, v.stream->buffers.data());
    v.stream.reset();
  }

  // Decodes the next stretch into `buffer` and queues it; false at the end of a track that does
  // not loop (or when the file fails).
  static bool QueueNext(Voice& v, ALuint buffer) {
    Stream& st = *v.stream;
    const VorbisStream& d = *st.decoder;
    // At 44100 Hz this is 4410 frames, or 8820 samples of scratch for stereo. The minimum of 1
    // covers rates below 10 Hz.
    const int want = std::max(1, d.frequency() / kBuffersPerSecond);
    st.scratch.resize(static_cast<size_t>(want * d.channels()));
    int got = 0;
    // A read may return fewer frames than asked for. At the end of a looping track the decoder
    // rewinds and goes on filling the same buffer, so the seam has no gap: with 1000 of 4410
    // frames left, the other 3410 come from the start.
    while (got < want) {
      const int n = st.decoder->Read(st.scratch.data() + got * d.channels(), want - got);
      got += n;
      if (n == 0 && (!v.loop || !st.decoder->Rewind())) break;
    }
    // Only a completely empty result counts as the end; a shorter last stretch is still queued
    // with its real length.
    if (got == 0) return false;
    alBufferData(buffer, d.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 st.scratch.data(), static_cast<ALsizei>(got * d.channels() * 2), d.frequency());
    alSourceQueueBuffers(v.source, 1, &buffer);
    st.queued.emplace_back(buffer, got);
    return true;
  }

  // Starts the track from its beginning. Detaching the old queue makes all the buffers free to
  // fill again. A short track may not need them all: 0.25 s fills two whole buffers and half of a
  // third, and the fourth attempt ends the loop.
  static void StartStream(Voice& v) {
    Stream& st = *v.stream;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    st.queued.clear();
    st.played = 0;
    st.playing = st.decoder->Rewind();
    for (ALuint b : st.buffers)
      if (!st.playing || !QueueNext(v, b)) break;
    st.playing = st.playing && !st.queued.empty();
    if (st.playing) alSourcePlay(v.source);
  }

  // Once a frame: finished buffers refilled and queued again, a source that ran dry restarted.
  static void Refill(Voice& v) {
    Stream& st = *v.stream;
    if (!st.playing) return;
    ALint done = 0;
    alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &done);
    // AL hands back processed buffers oldest first, matching the front of queued. When QueueNext
    // has nothing more to decode, the buffer stays out of the queue, which then drains until the
    // check below sees it empty.
    for (; done > 0 && !st.queued.empty(); --done) {
      ALuint buffer = st.queued.front().first;
      alSourceUnqueueBuffers(v.source, 1, &buffer);
      st.played += st.queued.front().second;
      st.queued.pop_front();
      QueueNext(v, buffer);
    }
    if (st.queued.empty()) {
      st.playing = false;  // a track that does not loop has ended
      return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    // Sound is still queued, so a source that is not playing ran dry before this call. The
    // finished buffers have been unqueued, so it resumes with the newly decoded ones.
    if (state != AL_PLAYING) alSourcePlay(v.source);
  }
  std::map<AudioVoice, Voice> voices;
  // The weak pointer lets the cache notice when a clip is gone without keeping it alive itself.
  struct Buffer {
    ALuint id = 0;
    std::weak_ptr<const AudioClip> clip;
  };
  std::map<std::uint64_t, Buffer> buffers;  // by AudioClip::id
  // Ids count upwards and are not reused when a voice is destroyed, so a stale id does not reach a
  // newer voice.
  AudioVoice next = 1;

  // Sources go before the shared buffers, since an attached buffer cannot be deleted, and the
  // context goes before its device. Either may be null after a failed creation.
  ~Impl() {
    if (context) {
      BindContext();
      for (auto& [id, v] : voices) {
        DeleteStream(v);
        if (v.source) alDeleteSources(1, &v.source);
      }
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

  // Returns 0 both for an unknown voice and for one without a source; callers treat the two alike
  // and do nothing.
  ALuint Source(AudioVoice voice) const {
    auto it = voices.find(voice);
    return it == voices.end() ? 0 : it->second.source;
  }

  // Uploads a clip once and reuses the buffer for later voices. It returns 0 on failure, which as
  // a source's AL_BUFFER means no buffer; failures are not cached, so the next SetClip tries
  // again.
  ALuint BufferFor(const AudioClipPtr& clip) {
    auto it = buffers.find(clip->id());
    if (it != buffers.end()) return it->second.id;
    // AL keeps an error until it is read, so an old one is cleared before the checks below.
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
  // Both this handler and the log level must be in place before alcOpenDevice, which starts the
  // probing.
  snd_lib_error_set_handler(&SilentAlsaError);
  // OpenAL Soft logs its failed device probes at its default level too; it reads the level once,
  // at its first call. A level the player set in the environment stays.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  // A null device_name asks for the default device.
  impl->device = alcOpenDevice(device_name);
  if (impl->device) impl->context = alcCreateContext(impl->device, nullptr);
  // On failure impl is destroyed on return, which closes whatever had been opened, and the caller
  // still gets a working backend that makes no sound.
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
  // Key and value pairs ended by 0. The format must be the one checked above, because
  // RenderSamples writes 16-bit stereo.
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

// out must hold two samples per frame, so 441 frames need room for 882 values. A loopback device
// mixes only when asked, so playback advances by exactly the frames rendered here.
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
    // Fixed at the listener with no rolloff, the sound has the same level wherever the listener
    // goes, until SetPosition places it in the world.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
  }
  // The voice gets an id even without a source, so callers can go on using it silently.
  const AudioVoice id = impl_->next++;
  impl_->voices[id] = Impl::Voice{source, nullptr, nullptr, false};
  return id;
}

void OpenALAudioBackend::DestroyVoice(AudioVoice voice) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end()) return;
  impl_->BindContext();
  // Must come before the source is deleted, since it detaches the stream's buffers from that
  // source.
  Impl::DeleteStream(it->second);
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
  Impl::Voice& v = it->second;
  Impl::DeleteStream(v);
  const ALuint source = v.source;
  if (source && clip && clip->streamed()) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alSourcei(source, AL_LOOPING, AL_FALSE);  // the stream loops itself, not its queue
    std::string error;
    std::unique_ptr<VorbisStream> decoder = VorbisStream::Open(clip->stream_file(), &error);
    alGetError();
    auto stream = std::make_unique<Impl::Stream>();
    alGenBuffers(kStreamBuffers, stream->buffers.data());
    if (!decoder || alGetError() != AL_NO_ERROR) {
      Log::Warning("Audio: cannot stream " + clip->name() + (error.empty() ? "" : ": " + error));
      if (decoder) alDeleteBuffers(kStreamBuffers, stream->buffers.data());
    } else {
      stream->decoder = std::move(decoder);
      v.stream = std::move(stream);
    }
  } else if (source) {
    // AL rejects a buffer change on a playing source. A null clip attaches buffer 0, which leaves
    // the source empty.
    alSourceStop(source);
    const ALuint buffer = clip ? impl_->BufferFor(clip) : 0;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
  }
  // The clip is stored even if its stream could not be opened; Play recognises that case by a
  // streamed clip without a stream. Holding the clip here also keeps its shared buffer from
  // expiring while the source uses it.
  v.clip = std::move(clip);
}

void OpenALAudioBackend::Play(AudioVoice voice) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end() || !it->second.source || !it->second.clip) return;
  impl_->BindContext();
  if (it->second.stream) {
    Impl::StartStream(it->second);
    return;
  }
  if (it->second.clip->streamed()) return;  // its file could not be opened; stays silent
  alSourceStop(it->second.source);          // so a playing voice restarts from the start
  alSourcePlay(it->second.source);
}

void OpenALAudioBackend::Stop(AudioVoice voice) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end() || !it->second.source) return;
  impl_->BindContext();
  alSourceStop(it->second.source);
  if (Impl::Stream* st = it->second.stream.get()) {
    // Detaching drops the sound decoded ahead, and Play then rewinds the decoder and fills the
    // queue afresh.
    alSourcei(it->second.source, AL_BUFFER, 0);
    st->queued.clear();
    st->playing = false;
    st->played = 0;
  }
}

void OpenALAudioBackend::SetLooping(AudioVoice voice, bool loop) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end()) return;
  // Kept for SetClip, which applies it to the next clip. A stream reads it when it next reaches
  // the end of its file, so sound already queued is not changed.
  it->second.loop = loop;
  if (it->second.stream) return;  // the stream loops itself, not its queue
  if (const ALuint s = it->second.source) {
    impl_->BindContext();
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
}

void OpenALAudioBackend::SetGain(AudioVoice voice, float gain) {
  if (const ALuint s = impl_->Source(voice)) {
    impl_->BindContext();
    // NaN is handled apart because std::clamp would pass it through: its comparisons are all
    // false.
    alSourcef(s, AL_GAIN, std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f));
  }
}

void OpenALAudioBackend::SetMasterGain(float gain) {
  if (!impl_->context) return;
  impl_->BindContext();
  // The listener's gain scales every source in this context on top of its own gain.
  alListenerf(AL_GAIN, std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f));
}

void OpenALAudioBackend::SetPitch(AudioVoice voice, float pitch) {
  if (const ALuint s = impl_->Source(voice)) {
    impl_->BindContext();
    alSourcef(s, AL_PITCH, std::isnan(pitch) ? 1.0f : std::clamp(pitch, kMinPitch, kMaxPitch));
  }
}

bool OpenALAudioBackend::IsPlaying(AudioVoice voice) const {
  auto it = impl_->voices.find(voice);
  // A starved stream's source is briefly stopped in AL although the track goes on, so the stream's
  // own flag answers. It clears when Refill finds the queue empty.
  if (it != impl_->voices.end() && it->second.stream) return it->second.stream->playing;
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
  auto it = impl_->voices.find(voice);
  if (const Impl::Stream* st = it->second.stream.get()) {
    if (!st->playing) return 0;
    ALint offset = 0;  // frames into the buffer playing now
    alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
    // played grows across loops, so the remainder gives the place in the track. For 88200 frames
    // at 44100 Hz, 92610 played plus an offset of 1000 leaves 5410, about 0.12 s. The minimum of 1
    // avoids dividing by zero.
    const long frames = std::max(1, it->second.clip->samples());
    return static_cast<float>((st->played + offset) % frames) /
           static_cast<float>(st->decoder->frequency());
  }
  ALfloat seconds = 0;
  alGetSourcef(s, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void OpenALAudioBackend::SetPosition(AudioVoice voice, const Vector3& world) {
  const ALuint s = impl_->Source(voice);
  if (!s) return;
  impl_->BindContext();
  // Undoes the listener-relative setup from CreateVoice. Under AL's default distance model the
  // gain is full up to kFullGainDistance and halves at twice that distance.
  alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
  alSourcef(s, AL_ROLLOFF_FACTOR, 1);
  alSourcef(s, AL_REFERENCE_DISTANCE, kFullGainDistance);
  // z changes sign because AL's axes are right-handed: (1, 2, 5) becomes (1, 2, -5). SetListener
  // flips it too, and the two must agree or sounds would come from the wrong side.
  alSource3f(s, AL_POSITION, world.x, world.y, -world.z);
}

void OpenALAudioBackend::SetListener(const Vector3& position, const Vector3& forward,
                                     const Vector3& up) {
  if (!impl_->context) return;
  impl_->BindContext();
  alListener3f(AL_POSITION, position.x, position.y, -position.z);
  // AL expects the forward vector first and then up, in one array of six.
  const ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

void OpenALAudioBackend::Update() {
  impl_->BindContext();
  for (auto& [id, v] : impl_->voices)
    if (v.stream) Impl::Refill(v);
  for (auto it = impl_->buffers.begin(); it != impl_->buffers.end();) {
    // An expired clip is held by no voice, so no source should still need its buffer. erase
    // returns the next entry, which is why only the other branch advances.
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.id);
      it = impl_->buffers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace rl
