/*
 * Turns currentRpm into a gain and a pitch for each of a set of loops that all run at once, one
 * voice per layer. The first enable fetches the backend and makes the voices; each enable then
 * starts the loops, and LateUpdate keeps them in step through Apply. Disabling stops the voices
 * but keeps them for the next enable, and the destructor gives them back. Mix only reads the
 * fields, so it can be asked about any rpm without disturbing what plays.
 */
#include "platform/audio/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"

namespace rl {

EngineSound::~EngineSound() {
  if (!backend_) return;
  for (AudioVoice v : voices_)
    if (v) backend_->DestroyVoice(v);
}

std::array<EngineSound::Layer, EngineSound::kLayers> EngineSound::Mix(float rpm) const {
  std::array<Layer, kLayers> out{};
  const auto refs = referenceRpms();
  const auto cl = clips();
  // Runs every frame: the layers in order of reference rpm (ties keep the layer order) without
  // touching the heap.
  std::array<int, kLayers> order{};
  size_t count = 0;
  for (int i = 0; i < kLayers; ++i) {
    // The divisions by refs below rely on this test; written as a negated "greater than", it also
    // drops a NaN reference.
    if (!*cl[i] || !(refs[i] > 0)) continue;
    size_t at = count++;
    for (; at > 0 && refs[order[at - 1]] > refs[i]; --at) order[at] = order[at - 1];
    order[at] = i;
  }
  if (count == 0) return out;

  const float r = std::isnan(rpm) ? 0.0f : std::max(rpm, 0.0f);
  // Clamp needs its low bound no higher than its high one. With minPitch 2 and maxPitch 0.5 both
  // bounds become 0.5.
  const float lo_pitch = std::min(minPitch, maxPitch);
  for (size_t k = 0; k < count; ++k) {
    const int i = order[k];
    out[i].pitch = std::clamp(r / refs[i], lo_pitch, maxPitch);
  }

  const float master = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  const int first = order[0];
  const int last = order[count - 1];
  // With a single usable layer, first and last are the same: it fades below its reference rpm and
  // plays at full gain from there up.
  if (r <= refs[first]) {
    out[first].gain = master * r / refs[first];
  } else if (r >= refs[last]) {
    out[last].gain = master;
  } else {
    for (size_t k = 0; k + 1 < count; ++k) {
      const int a = order[k];
      const int b = order[k + 1];
      // Ranges are half open, so a reference rpm belongs to the pair above it. With the default
      // rpms, 3500 lies between 2500 and 4500: t is 0.5 and both layers get about 0.71 of master.
      if (r < refs[a] || r >= refs[b]) continue;
      const float span = refs[b] - refs[a];
      const float t = span > 0 ? (r - refs[a]) / span : 1.0f;
      out[a].gain = master * std::cos(t * mathf::kPi * 0.5f);
      out[b].gain = master * std::sin(t * mathf::kPi * 0.5f);
      break;
    }
  }
  return out;
}

void EngineSound::Apply() {
  if (!backend_) return;
  const auto cl = clips();
  // Kept without the effects volume, which is multiplied in only on the way to the backend, so
  // layers() does not show it.
  applied_ = Mix(currentRpm);
  const float effects = system_->groupGain(SoundGroup::kEffects);
  const Vector3 at = transform().position();
  for (int i = 0; i < kLayers; ++i) {
    const AudioClipPtr& clip = *cl[i];
    const std::uint64_t id = clip ? clip->id() : 0;
    if (id != voice_clips_[i]) {
      // A clip swapped while running: the new loop starts at once.
      backend_->SetClip(voices_[i], clip);
      backend_->SetLooping(voices_[i], true);
      voice_clips_[i] = id;
      if (clip) backend_->Play(voices_[i]);
    }
    backend_->SetGain(voices_[i], applied_[i].gain * effects);
    backend_->SetPitch(voices_[i], applied_[i].pitch);
    backend_->SetPosition(voices_[i], at);
  }
}

void EngineSound::OnEnable() {
  if (!backend_) {
    Engine* engine = gameObject()->engine();
    // Without an engine nothing is made, and backend_ stays null so that the next enable tries
    // again.
    if (!engine) return;
    system_ = &AudioSystem::Ensure(*engine);
    backend_ = &system_->backend();
    for (AudioVoice& v : voices_) v = backend_->CreateVoice();
  }
  // Restarted from the loops' starts: set the mix first so the first samples are right.
  voice_clips_.fill(0);
  const auto cl = clips();
  applied_ = Mix(currentRpm);
  const float effects = system_->groupGain(SoundGroup::kEffects);
  const Vector3 at = transform().position();
  for (int i = 0; i < kLayers; ++i) {
    backend_->SetClip(voices_[i], *cl[i]);
    backend_->SetPosition(voices_[i], at);
    backend_->SetLooping(voices_[i], true);
    backend_->SetGain(voices_[i], applied_[i].gain * effects);
    backend_->SetPitch(voices_[i], applied_[i].pitch);
    // Recording the id here keeps the next Apply from taking the clip for a new one and restarting
    // the loop.
    voice_clips_[i] = *cl[i] ? (*cl[i])->id() : 0;
    if (*cl[i]) backend_->Play(voices_[i]);
  }
}

void EngineSound::OnDisable() {
  if (!backend_) return;
  for (AudioVoice v : voices_) backend_->Stop(v);
}

void EngineSound::LateUpdate() {
  // Nobody hears a silent backend (headless runs, no sound device): the mix can rest.
  if (backend_ && !backend_->silent()) Apply();
}

}  // namespace rl
