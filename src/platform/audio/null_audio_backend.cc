/*
 * Plays voices by arithmetic on a clock, without touching any samples. A playing voice stores a
 * position and the clock time at which it held (mark), and the present position is worked out from
 * these on demand. Anything that changes the rate or the wrapping must therefore settle the
 * position and mark anew first. Reaching the end is not an event: the queries compare the position
 * with the clip's length. Setters ignore an unknown voice, and queries answer it with false, zero
 * or null.
 */
#include "platform/audio/null_audio_backend.h"

#include <algorithm>
#include <cmath>

namespace rl {

AudioVoice NullAudioBackend::CreateVoice() {
  // Ids count up from 1 and a destroyed voice's id is not handed out again, which leaves 0 free to
  // mean no voice.
  const AudioVoice id = next_++;
  voices_[id] = Voice{};
  return id;
}

void NullAudioBackend::DestroyVoice(AudioVoice voice) {
  voices_.erase(voice);
}

NullAudioBackend::Voice* NullAudioBackend::Find(AudioVoice voice) {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second;
}

const NullAudioBackend::Voice* NullAudioBackend::Find(AudioVoice voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second;
}

double NullAudioBackend::RawPosition(const Voice& v) const {
  if (!v.playing) return v.position;
  // Position 1 s marked at clock time 10 with pitch 2 reads as 2 s at clock time 10.5.
  return v.position + (clock_.Now() - v.mark) * v.pitch;
}

void NullAudioBackend::SetClip(AudioVoice voice, AudioClipPtr clip) {
  if (Voice* v = Find(voice)) {
    // Gain, pitch, loop flag and placement carry over to the new clip; only playback is reset.
    v->clip = std::move(clip);
    v->playing = false;
    v->position = 0;
  }
}

void NullAudioBackend::Play(AudioVoice voice) {
  if (Voice* v = Find(voice); v && v->clip) {
    v->playing = true;
    v->position = 0;
    v->mark = clock_.Now();
  }
}

void NullAudioBackend::Stop(AudioVoice voice) {
  if (Voice* v = Find(voice)) {
    v->playing = false;
    v->position = 0;
  }
}

void NullAudioBackend::SetLooping(AudioVoice voice, bool loop) {
  Voice* v = Find(voice);
  if (!v || v->loop == loop) return;
  if (v->playing && v->clip) {
    // Settle the position under the old flag: a loop keeps its place in the clip, a voice
    // that already ran off its end has stopped and stays stopped.
    const double len = v->clip->length();
    double pos = RawPosition(*v);
    // A 2 s loop at raw position 5 s settles at 1 s. Unfolded, it would count as past its end as
    // soon as the loop flag is cleared.
    if (v->loop) {
      pos = len > 0 ? std::fmod(pos, len) : 0;
    } else if (pos >= len) {
      v->playing = false;
      pos = 0;
    }
    v->position = pos;
    v->mark = clock_.Now();
  }
  v->loop = loop;
}

void NullAudioBackend::SetGain(AudioVoice voice, float gain) {
  if (Voice* v = Find(voice)) v->gain = std::clamp(gain, 0.0f, 1.0f);
}

void NullAudioBackend::SetPitch(AudioVoice voice, float pitch) {
  Voice* v = Find(voice);
  if (!v) return;
  const float clamped = std::isnan(pitch) ? 1.0f : std::clamp(pitch, kMinPitch, kMaxPitch);
  if (clamped == v->pitch) return;
  // Re-mark so the time already played keeps the rate it played at.
  v->position = RawPosition(*v);
  v->mark = clock_.Now();
  // Set last, since RawPosition above must still see the old rate. One second at pitch 1 and then
  // one at pitch 2 reads as 3 s, not 4.
  v->pitch = clamped;
}

bool NullAudioBackend::IsPlaying(AudioVoice voice) const {
  const Voice* v = Find(voice);
  if (!v || !v->playing || !v->clip) return false;
  // The playing flag stays set after a one-shot clip runs out, so the end has to be found here by
  // comparison.
  return v->loop || RawPosition(*v) < v->clip->length();
}

float NullAudioBackend::PlaybackTime(AudioVoice voice) const {
  const Voice* v = Find(voice);
  if (!v || !v->clip) return 0;
  const double len = v->clip->length();
  const double pos = RawPosition(*v);
  // Must come before the fmod, which has no usable result for a zero length.
  if (len <= 0) return 0;
  if (v->loop) return static_cast<float>(std::fmod(pos, len));
  if (v->playing && pos >= len) return 0;  // ended: back at the start, as a stopped voice
  return static_cast<float>(pos);
}

void NullAudioBackend::SetPosition(AudioVoice voice, const Vector3& world) {
  if (Voice* v = Find(voice)) {
    v->placed = true;
    v->world = world;
  }
}

void NullAudioBackend::SetListener(const Vector3& position, const Vector3&, const Vector3&) {
  listener_ = position;
}

bool NullAudioBackend::positioned(AudioVoice voice, Vector3* world) const {
  const Voice* v = Find(voice);
  if (!v || !v->placed) return false;
  if (world) *world = v->world;
  return true;
}

float NullAudioBackend::gain(AudioVoice voice) const {
  const Voice* v = Find(voice);
  return v ? v->gain : 0.0f;
}

float NullAudioBackend::pitch(AudioVoice voice) const {
  const Voice* v = Find(voice);
  return v ? v->pitch : 0.0f;
}

const AudioClip* NullAudioBackend::clip(AudioVoice voice) const {
  const Voice* v = Find(voice);
  return v ? v->clip.get() : nullptr;
}

}  // namespace rl
