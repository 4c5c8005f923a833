// Writes the game's generated sounds into a folder (the build's content/sounds):
//   engine_idle.wav engine_low.wav engine_mid.wav engine_high.wav   mono engine loops recorded
//       at 900, 2500, 4500 and 6500 rpm (EngineSound's default reference rpms)
//   music_menu.ogg music_gameplay.ogg                              stereo music, ~64 s each,
//       Ogg Vorbis: the game streams it from disk instead of holding 5.6 MB of samples a track
//   roll_grass.ogg roll_gravel.ogg roll_mud.ogg roll_snow.ogg roll_sand.ogg roll_water.ogg
//       tyre_scrub.ogg tyre_skid.ogg                               mono 2 s loops: tyres rolling
//       on each ground, sliding sideways (scrub) and spinning or locked (skid)
//   impact_light.ogg impact_heavy.ogg landing.ogg splash.ogg ui_click.ogg   mono one-shots
// The driving sounds are shaped noise: filtered, enveloped and sprinkled with short grains, all
// made from the same few pieces below, about 170 KB together.
// Every file loops seamlessly: sounds are rendered into a circular buffer, so tails that run
// past the end land at the start, and effects run over the buffer as a loop. The output is
// deterministic: the same build writes the same bytes.
//
// usage: rl_sound_gen <output folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "platform/audio/audio_clip.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = 22050;

// Deterministic noise and choices; seeded per sound.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
  double Next() {  // -1..1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

double MidiToHz(double note) {
  return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// A stereo loop being mixed; writes past either end wrap around.
class LoopBuffer {
 public:
  explicit LoopBuffer(size_t frames) : l_(frames), r_(frames) {}
  size_t frames() const { return l_.size(); }
  void Add(long frame, double left, double right) {
    const long n = static_cast<long>(l_.size());
    const size_t i = static_cast<size_t>(((frame % n) + n) % n);
    l_[i] += left;
    r_[i] += right;
  }
  double& left(size_t i) { return l_[i]; }
  double& right(size_t i) { return r_[i]; }
  void Mix(LoopBuffer& other, double gain) {
    for (size_t i = 0; i < frames(); ++i) {
      l_[i] += other.l_[i] * gain;
      r_[i] += other.r_[i] * gain;
    }
  }
  // Ping-pong echo over the loop: each repeat crosses sides and falls by feedback.
  void PingPongDelay(size_t delay_frames, double feedback, double wet) {
    const size_t n = frames();
    std::vector<double> yl = l_, yr = r_;
    for (int pass = 0; pass < 4; ++pass)
      for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + n - delay_frames % n) % n;
        yl[i] = l_[i] + feedback * yr[j];
        yr[i] = r_[i] + feedback * yl[j];
      }
    for (size_t i = 0; i < n; ++i) {
      l_[i] += wet * (yl[i] - l_[i]);
      r_[i] += wet * (yr[i] - r_[i]);
    }
  }
  // Soft-clips and scales to peak at `peak` of full scale.
  std::vector<int16_t> ToPcm(double peak, bool stereo) const {
    double max = 1e-9;
    for (size_t i = 0; i < frames(); ++i) max = std::max({max, std::fabs(l_[i]), std::fabs(r_[i])});
    std::vector<int16_t> out;
    out.reserve(frames() * (stereo ? 2 : 1));
    const auto pcm = [&](double v) {
      const double shaped = std::tanh(1.2 * v / max) / std::tanh(1.2);
      return static_cast<int16_t>(std::lround(shaped * peak * 32767.0));
    };
    for (size_t i = 0; i < frames(); ++i) {
      out.push_back(pcm(l_[i]));
      if (stereo) out.push_back(pcm(r_[i]));
    }
    return out;
  }

 private:
  std::vector<double> l_, r_;
};

struct Envelope {
  double attack, decay, sustain, release;  // seconds, seconds, level, seconds
  // Level at t seconds after the note's start for a note held `hold` seconds.
  double At(double t, double hold) const {
    if (t < 0) return 0;
    double level;
    if (t < attack) {
      level = t / attack;
    } else if (t < attack + decay) {
      level = 1 - (1 - sustain) * (t - attack) / decay;
    } else {
      level = sustain;
    }
    if (t > hold) level *= std::max(0.0, 1 - (t - hold) / release);
    return level;
  }
};

// One note of an additive instrument: harmonics with amplitudes falling by `rolloff`, each
// decaying `brightness_decay` faster per harmonic; optional vibrato.
struct Voice {
  std::vector<double> harmonics;  // amplitude of harmonic 1, 2, ...
  Envelope env;
  double harmonic_decay = 0;  // 1/s per harmonic number: upper partials die first
  double vibrato_depth = 0;   // semitones
  double vibrato_rate = 5;    // Hz
  double detune_cents = 0;    // a second copy this far sharp (chorus); 0 for none
};

void PlayNote(LoopBuffer& buf, const Voice& v, double start_s, double hold_s, double note,
              double gain, double pan) {
  const double f0 = MidiToHz(note);
  const long first = std::lround(start_s * kRate);
  const long length = std::lround((hold_s + v.env.release) * kRate);
  const double gl = gain * std::cos((pan + 1) * kTwoPi / 8);
  const double gr = gain * std::sin((pan + 1) * kTwoPi / 8);
  const int copies = v.detune_cents != 0 ? 2 : 1;
  std::vector<double> phase(v.harmonics.size() * copies, 0.0);
  for (long i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = v.env.At(t, hold_s);
    if (env <= 0 && t > v.env.attack) continue;
    const double vib = v.vibrato_depth * std::sin(kTwoPi * v.vibrato_rate * t) *
                       std::min(1.0, t / 0.4);  // vibrato fades in
    double s = 0;
    for (int c = 0; c < copies; ++c) {
      const double f = f0 * std::pow(2.0, (vib + c * v.detune_cents / 100.0) / 12.0);
      for (size_t h = 0; h < v.harmonics.size(); ++h) {
        const double fh = f * static_cast<double>(h + 1);
        if (fh > kRate * 0.45) break;
        double& ph = phase[c * v.harmonics.size() + h];
        ph += kTwoPi * fh / kRate;
        if (ph > kTwoPi) ph -= kTwoPi;
        s += v.harmonics[h] * std::exp(-v.harmonic_decay * static_cast<double>(h) * t) *
             std::sin(ph);
      }
    }
    s *= env / copies;
    buf.Add(first + i, s * gl, s * gr);
  }
}

// Drums, synthesised per hit.
void Kick(LoopBuffer& buf, double start_s, double gain) {
  const long first = std::lround(start_s * kRate);
  double ph = 0;
  for (long i = 0; i < kRate / 3; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 48 + 110 * std::exp(-t * 28);
    ph += kTwoPi * f / kRate;
    const double s = std::sin(ph) * std::exp(-t * 9) * gain;
    buf.Add(first + i, s, s);
  }
}

void Snare(LoopBuffer& buf, Noise& noise, double start_s, double gain) {
  const long first = std::lround(start_s * kRate);
  double lp = 0;
  for (long i = 0; i < kRate / 4; ++i) {
    const double t = static_cast<double>(i) / kRate;
    lp += 0.5 * (noise.Next() - lp);
    const double s =
        (0.7 * lp * std::exp(-t * 18) + 0.4 * std::sin(kTwoPi * 185 * t) * std::exp(-t * 30)) *
        gain;
    buf.Add(first + i, s * 0.9, s);
  }
}

void Hat(LoopBuffer& buf, Noise& noise, double start_s, double gain, double pan) {
  const long first = std::lround(start_s * kRate);
  double prev = 0;
  for (long i = 0; i < kRate / 20; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double n = noise.Next();
    const double hp = n - prev;  // first difference: keeps the hiss, drops the rumble
    prev = n;
    const double s = hp * std::exp(-t * 90) * gain;
    buf.Add(first + i, s * (1 - pan) * 0.5, s * (1 + pan) * 0.5);
  }
}

struct Chord {
  int root;                // bass note (MIDI)
  std::vector<int> tones;  // voicing, low to high
};

bool Save(const std::filesystem::path& dir, const std::string& file, int channels,
          std::vector<int16_t> pcm) {
  std::string error;
  const rl::AudioClipPtr clip =
      rl::AudioClip::Create(file, channels, kRate, std::move(pcm), &error);
  if (!clip || !clip->SaveWav(dir / file, &error)) {
    std::fprintf(stderr, "rl_sound_gen: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Ogg Vorbis at a quality that keeps the synthesised timbres (about 60 kbit/s here), written to
// a temporary file and renamed. The stream serial is fixed, so the bytes are the same each build.
bool SaveOgg(const std::filesystem::path& dir, const std::string& file, int channels,
             const std::vector<int16_t>& pcm) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, kRate, 0.4f) != 0) {
    std::fprintf(stderr, "rl_sound_gen: %s: the encoder refused the format\n", file.c_str());
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x52696467);
  std::vector<unsigned char> out;
  const auto put = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) put(page);  // audio starts on a page of its own

  const size_t frames = pcm.size() / static_cast<size_t>(channels);
  constexpr size_t kChunk = 4096;
  for (size_t at = 0;; at += kChunk) {
    const size_t n = at < frames ? std::min(kChunk, frames - at) : 0;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] =
              pcm[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f;
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0: the end of the stream
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) put(page);
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&os, &page) != 0) put(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);

  const std::filesystem::path target = dir / file;
  std::filesystem::path tmp = target;
  tmp += ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  const bool written = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (f && std::fclose(f) != 0) return false;
  std::error_code ec;
  if (written) std::filesystem::rename(tmp, target, ec);
  if (!written || ec) {
    std::fprintf(stderr, "rl_sound_gen: %s: cannot write\n", target.c_str());
    return false;
  }
  return true;
}

// Calm, warm loop for the garage: C major, 90 bpm, 24 bars. Pads and bass throughout, a
// marimba-like arpeggio from bar 8, a soft lead from bar 16; the thin opening follows the full
// ending as the loop comes round.
std::vector<int16_t> MenuMusic() {
  constexpr double kBeat = 60.0 / 90.0;
  constexpr int kBars = 24;
  const std::vector<Chord> cycle = {{36, {60, 64, 67, 72}},
                                    {33, {57, 60, 64, 69}},
                                    {41, {57, 60, 65, 69}},
                                    {43, {55, 59, 62, 67}}};
  LoopBuffer mix(static_cast<size_t>(std::lround(kBars * 4 * kBeat * kRate)));
  LoopBuffer echo(mix.frames());

  const Voice pad{{1.0, 0.35, 0.18, 0.08}, {0.9, 0.5, 0.8, 1.6}, 0.4, 0.08, 0.3, 7};
  const Voice bass{{1.0, 0.45, 0.15}, {0.01, 0.6, 0.5, 0.3}, 1.5, 0, 5, 0};
  const Voice mallet{{1.0, 0.0, 0.35, 0.0, 0.12}, {0.004, 0.5, 0.0, 0.2}, 6, 0, 5, 0};
  const Voice lead{{1.0, 0.25, 0.3, 0.08}, {0.04, 0.2, 0.75, 0.35}, 0.8, 0.18, 5.2, 0};

  const std::vector<std::vector<int>> melody = {
      {76, 74, 72, 74}, {76, 76, 72, 0}, {77, 76, 74, 72}, {74, 0, 71, 74},
      {79, 76, 74, 72}, {72, 74, 76, 0}, {77, 76, 72, 69}, {71, 74, 0, 0}};
  const int arp_pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};

  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& c = cycle[bar % 4];
    const double t0 = bar * 4 * kBeat;
    for (size_t i = 0; i < c.tones.size(); ++i)
      PlayNote(mix, pad, t0, 4 * kBeat, c.tones[i] - 12, 0.11, -0.5 + static_cast<double>(i) / 3);
    PlayNote(mix, bass, t0, 1.8 * kBeat, c.root, 0.42, 0);
    PlayNote(mix, bass, t0 + 2 * kBeat, 1.6 * kBeat, c.root + (bar % 2 ? 7 : 12), 0.3, 0);
    if (bar >= 8) {
      for (int e = 0; e < 8; ++e) {
        const int tone = c.tones[static_cast<size_t>(arp_pattern[e])] + 12;
        const double accent = e % 2 == 0 ? 0.16 : 0.11;
        PlayNote(echo, mallet, t0 + e * 0.5 * kBeat, 0.25 * kBeat, tone, accent,
                 e % 2 ? 0.45 : -0.45);
      }
    }
    if (bar >= 16) {
      const std::vector<int>& line = melody[static_cast<size_t>(bar - 16)];
      for (int q = 0; q < 4; ++q) {
        if (!line[static_cast<size_t>(q)]) continue;
        int len = 1;  // a note held through the rests after it
        while (q + len < 4 && !line[static_cast<size_t>(q + len)]) ++len;
        PlayNote(echo, lead, t0 + q * kBeat, (len - 0.15) * kBeat, line[static_cast<size_t>(q)],
                 0.2, 0.1);
      }
    }
  }
  echo.PingPongDelay(static_cast<size_t>(std::lround(0.75 * kBeat * kRate)), 0.38, 0.5);
  mix.Mix(echo, 1.0);
  return mix.ToPcm(0.8, true);
}

// Driving loop for the levels: A minor, 120 bpm, 32 bars. A pulsing bass and hats throughout,
// kick and snare after the 4-bar intro; an arpeggio riff in bars 8-15 and 24-31, a lead in bars
// 16-23.
std::vector<int16_t> GameplayMusic() {
  constexpr double kBeat = 0.5;
  constexpr int kBars = 32;
  const std::vector<Chord> cycle = {{33, {57, 60, 64, 69}},
                                    {29, {57, 60, 65, 69}},
                                    {36, {55, 60, 64, 67}},
                                    {31, {55, 59, 62, 67}}};
  LoopBuffer mix(static_cast<size_t>(std::lround(kBars * 4 * kBeat * kRate)));
  LoopBuffer echo(mix.frames());
  Noise noise(0x5eed1234u);

  const Voice pad{{1.0, 0.5, 0.3, 0.2, 0.1}, {0.3, 0.6, 0.7, 0.6}, 0.6, 0, 5, 9};
  const Voice bass{{1.0, 0.6, 0.4, 0.25, 0.15, 0.1}, {0.005, 0.18, 0.35, 0.08}, 5, 0, 5, 0};
  const Voice pluck{{1.0, 0.5, 0.33, 0.25, 0.2}, {0.003, 0.25, 0.0, 0.1}, 8, 0, 5, 0};
  const Voice lead{
      {1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14}, {0.02, 0.15, 0.7, 0.2}, 1.2, 0.15, 5.5, 6};

  const std::vector<std::vector<int>> melody = {
      {76, 0, 72, 74}, {76, 77, 76, 72}, {79, 0, 76, 74},  {74, 72, 71, 0},
      {76, 0, 81, 79}, {77, 76, 77, 72}, {79, 76, 72, 76}, {74, 0, 0, 0}};
  const int riff[8] = {0, 2, 1, 3, 0, 2, 1, 2};

  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& c = cycle[bar % 4];
    const double t0 = bar * 4 * kBeat;
    for (size_t i = 0; i < c.tones.size(); ++i)
      PlayNote(mix, pad, t0, 4 * kBeat, c.tones[i] - 12, 0.06, -0.6 + 0.4 * static_cast<double>(i));
    for (int e = 0; e < 8; ++e)
      Hat(mix, noise, t0 + e * 0.5 * kBeat, e % 2 ? 0.22 : 0.12, e % 2 ? 0.3 : -0.3);
    for (int e = 0; e < 8; ++e)
      PlayNote(mix, bass, t0 + e * 0.5 * kBeat, 0.4 * kBeat, c.root + (e == 7 ? 12 : 0), 0.3, 0);
    if (bar < 4) continue;
    Kick(mix, t0, 0.9);
    Kick(mix, t0 + 2 * kBeat, 0.9);
    Kick(mix, t0 + 2.5 * kBeat, 0.6);
    Snare(mix, noise, t0 + kBeat, 0.45);
    Snare(mix, noise, t0 + 3 * kBeat, 0.45);
    const bool riff_bar = (bar >= 8 && bar < 16) || bar >= 24;
    if (riff_bar) {
      for (int e = 0; e < 8; ++e)
        PlayNote(echo, pluck, t0 + e * 0.5 * kBeat, 0.3 * kBeat,
                 c.tones[static_cast<size_t>(riff[e])] + 12, 0.12, e % 2 ? 0.5 : -0.5);
    }
    if (bar >= 16 && bar < 24) {
      const std::vector<int>& line = melody[static_cast<size_t>(bar - 16)];
      for (int q = 0; q < 4; ++q) {
        if (!line[static_cast<size_t>(q)]) continue;
        int len = 1;
        while (q + len < 4 && !line[static_cast<size_t>(q + len)]) ++len;
        PlayNote(echo, lead, t0 + q * kBeat, (len - 0.1) * kBeat, line[static_cast<size_t>(q)],
                 0.16, 0);
      }
    }
  }
  echo.PingPongDelay(static_cast<size_t>(std::lround(0.75 * kBeat * kRate)), 0.3, 0.45);
  mix.Mix(echo, 1.0);
  return mix.ToPcm(0.8, true);
}

// One engine loop at `rpm`: a four-cylinder four-stroke fires twice per revolution. Each
// firing rings a few exhaust and body resonances, with small fixed differences between the
// cylinders (the lope of a real engine) and a little intake noise that grows with rpm. The loop
// holds a whole number of engine cycles, about 2 s.
std::vector<int16_t> EngineLoop(double rpm, std::uint32_t seed) {
  const double cycle_s = 2 * 60.0 / rpm;  // two revolutions: every cylinder fires once
  const int cycles = std::max(1, static_cast<int>(std::lround(2.0 / cycle_s)));
  const size_t frames = static_cast<size_t>(std::lround(cycles * cycle_s * kRate));
  const double cycle_frames = static_cast<double>(frames) / cycles;  // exact, for the loop
  LoopBuffer buf(frames);
  Noise noise(seed);

  const double load = (rpm - 900) / (6500 - 900);     // 0 at idle .. 1 at the top
  const double tau = cycle_frames / 4 / kRate / 2.5;  // each firing mostly dies before the next
  const double resonances[3] = {95 + 40 * load, 240 + 120 * load, 560 + 300 * load};
  const double weights[3] = {1.0, 0.55 - 0.1 * load, 0.25 + 0.2 * load};
  const double cylinder_gain[4] = {1.0, 0.93, 1.06, 0.96};

  for (int c = 0; c < cycles; ++c) {
    for (int k = 0; k < 4; ++k) {
      const double jitter = 0.03 * noise.Next();
      const double start = (c + (k + jitter) / 4.0) * cycle_frames;
      const double amp = cylinder_gain[k] * (1 + 0.05 * noise.Next());
      const long first = std::lround(start);
      const long length = std::lround(5 * tau * kRate);
      for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::exp(-t / tau);
        double s = 0;
        for (int r = 0; r < 3; ++r) s += weights[r] * std::sin(kTwoPi * resonances[r] * t);
        buf.Add(first + i, amp * env * s, 0);
      }
    }
  }
  // The firing fundamental underneath gives the body; intake hiss rides on top.
  const double firing_hz = 4 * cycles / (static_cast<double>(frames) / kRate);
  std::vector<double> white(frames), hiss(frames);
  for (double& w : white) w = noise.Next();
  double lp = 0;
  for (int pass = 0; pass < 2; ++pass)  // second pass: the filter state wraps around the loop
    for (size_t i = 0; i < frames; ++i) {
      lp += 0.25 * (white[i] - lp);
      hiss[i] = lp;
    }
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    buf.left(i) += 0.35 * std::sin(kTwoPi * firing_hz * t) + (0.08 + 0.25 * load) * hiss[i];
  }
  return buf.ToPcm(0.7, false);
}

// Mono sounds, as doubles until they are saved.
using Mono = std::vector<double>;

// A two-pole resonant filter (the usual biquad), used as band-pass, low-pass or high-pass.
class Biquad {
 public:
  enum Kind { kLowPass, kHighPass, kBandPass };
  Biquad(Kind kind, double hz, double q) {
    const double w = kTwoPi * hz / kRate;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    double b0, b1, b2;
    if (kind == kLowPass) {
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    } else if (kind == kHighPass) {
      b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
    } else {
      b0 = alpha, b1 = 0, b2 = -alpha;
    }
    const double a0 = 1 + alpha;
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

Mono WhiteNoise(size_t frames, Noise& noise) {
  Mono out(frames);
  for (double& v : out) v = noise.Next();
  return out;
}

// Filters a loop as a loop: a first pass settles the filter on the end of the buffer, so the
// second pass, which is kept, starts where the loop's end leaves it.
Mono LoopFilter(const Mono& in, Biquad f) {
  Mono out(in.size());
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
  return out;
}

Mono Filter(const Mono& in, Biquad f) {
  Mono out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
  return out;
}

void MixInto(Mono& into, const Mono& what, double gain) {
  for (size_t i = 0; i < into.size() && i < what.size(); ++i) into[i] += gain * what[i];
}

// A slow wobble of level with a whole number of cycles in the loop, so it joins up.
void Flutter(Mono& buf, double cycles, double depth, double phase) {
  const double n = static_cast<double>(buf.size());
  for (size_t i = 0; i < buf.size(); ++i)
    buf[i] *= 1 + depth * std::sin(kTwoPi * cycles * static_cast<double>(i) / n + phase);
}

// Short noise grains (crunches, stones, crackles) scattered over a loop at `per_second`, each a
// burst of band-passed noise decaying over `decay_s`; a tail past the end lands at the start.
void Grains(Mono& buf, Noise& noise, double per_second, double hz, double q, double decay_s,
            double gain, bool wrap) {
  const size_t n = buf.size();
  const int count = static_cast<int>(per_second * static_cast<double>(n) / kRate);
  const size_t length = static_cast<size_t>(decay_s * 5 * kRate);
  for (int g = 0; g < count; ++g) {
    const size_t start = static_cast<size_t>((noise.Next() * 0.5 + 0.5) * static_cast<double>(n));
    const double amp = gain * (0.4 + 0.6 * std::fabs(noise.Next()));
    Biquad band(Biquad::kBandPass, hz * (0.7 + 0.6 * std::fabs(noise.Next())), q);
    for (size_t i = 0; i < length; ++i) {
      if (!wrap && start + i >= n) break;
      const double t = static_cast<double>(i) / kRate;
      buf[(start + i) % n] += amp * std::exp(-t / decay_s) * band(noise.Next());
    }
  }
}

// Bubbles: a sine whose pitch rises as it dies (what a bursting air pocket sounds like).
void Bubbles(Mono& buf, Noise& noise, double per_second, double from_hz, double to_hz, double gain,
             size_t first, size_t last, bool wrap) {
  const size_t n = buf.size();
  const int count = static_cast<int>(per_second * static_cast<double>(last - first) / kRate);
  const size_t length = static_cast<size_t>(0.03 * kRate);
  for (int b = 0; b < count; ++b) {
    const size_t start =
        first + static_cast<size_t>((noise.Next() * 0.5 + 0.5) * static_cast<double>(last - first));
    const double f0 = from_hz + (to_hz - from_hz) * (noise.Next() * 0.5 + 0.5);
    const double amp = gain * (0.3 + 0.7 * std::fabs(noise.Next()));
    double ph = 0;
    for (size_t i = 0; i < length; ++i) {
      if (!wrap && start + i >= n) break;
      const double t = static_cast<double>(i) / kRate;
      ph += kTwoPi * f0 * (1 + 6 * t) / kRate;
      buf[(start + i) % n] += amp * std::sin(ph) * std::exp(-t / 0.008) * std::min(1.0, t * 2000);
    }
  }
}

// Scales to peak at `peak` of full scale, with the soft clip of the music.
std::vector<int16_t> MonoPcm(const Mono& buf, double peak) {
  double max = 1e-9;
  for (double v : buf) max = std::max(max, std::fabs(v));
  std::vector<int16_t> out;
  out.reserve(buf.size());
  for (double v : buf)
    out.push_back(static_cast<int16_t>(
        std::lround(std::tanh(1.2 * v / max) / std::tanh(1.2) * peak * 32767.0)));
  return out;
}

constexpr size_t kLoopFrames = 2 * kRate;

// Tyres rolling over grass and packed dirt: a low rumble with the swish of blades brushing
// the tread and now and then a small clod.
Mono RollGrass() {
  Noise noise(0x61a55u);
  const Mono white = WhiteNoise(kLoopFrames, noise);
  Mono out = LoopFilter(white, Biquad(Biquad::kLowPass, 180, 0.8));
  Mono swish = LoopFilter(white, Biquad(Biquad::kBandPass, 2800, 0.7));
  Flutter(swish, 7, 0.5, 0.3);
  MixInto(out, swish, 0.35);
  Grains(out, noise, 6, 500, 2, 0.012, 0.6, true);
  Flutter(out, 3, 0.15, 1.1);
  return out;
}

// Gravel and rock: dense little stones knocking under the tread over a harder rumble.
Mono RollGravel() {
  Noise noise(0x67a7e1u);
  Mono out = LoopFilter(WhiteNoise(kLoopFrames, noise), Biquad(Biquad::kLowPass, 260, 0.9));
  Grains(out, noise, 220, 2200, 3, 0.0025, 0.9, true);
  Grains(out, noise, 40, 900, 2, 0.006, 0.8, true);
  return out;
}

// Mud: a wet low churn and the suck of the tread pulling free.
Mono RollMud() {
  Noise noise(0x3ddu);
  Mono out = LoopFilter(WhiteNoise(kLoopFrames, noise), Biquad(Biquad::kLowPass, 140, 1.2));
  Flutter(out, 9, 0.35, 0);
  Grains(out, noise, 10, 380, 6, 0.03, 0.5, true);
  Bubbles(out, noise, 6, 150, 320, 0.25, 0, kLoopFrames, true);
  return out;
}

// Snow: the soft squeak and crunch of packing snow, little rumble.
Mono RollSnow() {
  Noise noise(0x5e0u);
  Mono out = LoopFilter(WhiteNoise(kLoopFrames, noise), Biquad(Biquad::kLowPass, 120, 0.8));
  MixInto(out, LoopFilter(WhiteNoise(kLoopFrames, noise), Biquad(Biquad::kBandPass, 3500, 1.5)),
          0.25);
  Grains(out, noise, 90, 1600, 1.5, 0.004, 0.9, true);
  Flutter(out, 5, 0.25, 0.6);
  return out;
}

// Sand: a smooth hiss of grains streaming off the tyres.
Mono RollSand() {
  Noise noise(0x5a4du);
  const Mono white = WhiteNoise(kLoopFrames, noise);
  Mono out = LoopFilter(white, Biquad(Biquad::kLowPass, 150, 0.8));
  Mono hiss = LoopFilter(white, Biquad(Biquad::kHighPass, 3000, 0.7));
  Flutter(hiss, 4, 0.3, 0.2);
  MixInto(out, hiss, 0.3);
  return out;
}

// Wading: water churning round the wheels, with bubbles.
Mono RollWater() {
  Noise noise(0x3a7e4u);
  Mono out = LoopFilter(WhiteNoise(kLoopFrames, noise), Biquad(Biquad::kBandPass, 600, 0.6));
  Flutter(out, 6, 0.4, 0.9);
  Bubbles(out, noise, 40, 350, 1100, 0.5, 0, kLoopFrames, true);
  return out;
}

// A tyre scrubbing sideways over loose ground: rubbing noise that flutters with stick and slip.
Mono TyreScrub() {
  Noise noise(0x5c4bu);
  Mono out = LoopFilter(WhiteNoise(kLoopFrames, noise), Biquad(Biquad::kBandPass, 800, 0.9));
  Flutter(out, 46, 0.45, 0);
  Flutter(out, 3, 0.15, 2.0);
  Grains(out, noise, 30, 1500, 2, 0.004, 0.5, true);
  return out;
}

// A spinning or locked tyre: the squeal of rubber (a wavering tone with its overtones) over
// scrub noise. Every pitch movement has whole cycles in the loop, and so has the tone itself.
Mono TyreSkid() {
  Noise noise(0x5c1du);
  Mono out = LoopFilter(WhiteNoise(kLoopFrames, noise), Biquad(Biquad::kBandPass, 1200, 1.0));
  const double seconds = static_cast<double>(kLoopFrames) / kRate;
  const double f0 = std::round(880 * seconds) / seconds;
  const double wobble = std::round(5 * seconds) / seconds;
  double ph = 0;
  for (size_t i = 0; i < kLoopFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The wobble's integral over the loop is 0, so the phase comes round to whole cycles.
    ph = kTwoPi * f0 * t - 25.0 / wobble * std::cos(kTwoPi * wobble * t) + 25.0 / wobble;
    out[i] = 0.25 * out[i] + 0.5 * std::sin(ph) + 0.2 * std::sin(2 * ph) + 0.08 * std::sin(3 * ph);
  }
  Flutter(out, 6, 0.2, 0.4);
  return out;
}

// A knock on the body: a thump whose pitch drops, noise for the crunch and the panels' ringing.
// `weight` 0 is a light tap, 1 a crash.
Mono Impact(double weight, std::uint32_t seed) {
  Noise noise(seed);
  const double seconds = 0.35 + 0.55 * weight;
  const size_t frames = static_cast<size_t>(seconds * kRate);
  Mono out(frames);
  const double thump_hz = 95 - 40 * weight;
  double ph = 0;
  const Mono crunch =
      Filter(WhiteNoise(frames, noise), Biquad(Biquad::kLowPass, 1800 + 2500 * weight, 0.7));
  const double rings[3] = {310, 540, 890 + 300 * weight};
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.0015);
    ph += kTwoPi * thump_hz * (1 + 1.5 * std::exp(-t * 40)) / kRate;
    double s = std::sin(ph) * std::exp(-t * (22 - 10 * weight));
    s += (0.5 + 0.5 * weight) * crunch[i] * std::exp(-t * (45 - 25 * weight));
    for (int r = 0; r < 3; ++r)
      s += (0.12 + 0.1 * weight) * std::sin(kTwoPi * rings[r] * t) * std::exp(-t * (14 + 6 * r));
    out[i] = attack * s;
  }
  if (weight > 0.5) Grains(out, noise, 25, 2500, 2, 0.006, 0.4, false);  // bits rattling
  for (size_t i = 0; i < frames; ++i)  // faded to silence at the end
    out[i] *= std::min(1.0, static_cast<double>(frames - i) / (0.05 * kRate));
  return out;
}

// The suspension taking the vehicle's weight after a jump: a deep, soft thud and a short
// spring rattle.
Mono Landing() {
  Noise noise(0x1a4du);
  const size_t frames = static_cast<size_t>(0.5 * kRate);
  Mono out(frames);
  const Mono body = Filter(WhiteNoise(frames, noise), Biquad(Biquad::kLowPass, 400, 0.7));
  double ph = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    ph += kTwoPi * 62 * (1 + 0.8 * std::exp(-t * 30)) / kRate;
    out[i] = std::min(1.0, t / 0.003) *
             (std::sin(ph) * std::exp(-t * 11) + 0.6 * body[i] * std::exp(-t * 25) +
              0.1 * std::sin(kTwoPi * 210 * t) * std::exp(-t * 18));
    out[i] *= std::min(1.0, static_cast<double>(frames - i) / (0.04 * kRate));
  }
  return out;
}

// Driving into water: a burst of spray that falls in brightness, then droplets.
Mono Splash() {
  Noise noise(0x5b1a5u);
  const size_t frames = static_cast<size_t>(1.1 * kRate);
  Mono out(frames);
  const Mono white = WhiteNoise(frames, noise);
  Biquad low(Biquad::kLowPass, 900, 0.6);
  Biquad high(Biquad::kBandPass, 2500, 0.6);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = std::min(1.0, t / 0.02) * std::exp(-t * 4.5);
    out[i] = env * (low(white[i]) + 0.6 * high(white[i]) * std::exp(-t * 3));
  }
  Bubbles(out, noise, 60, 500, 1600, 0.35, frames / 8, frames * 3 / 4, false);
  for (size_t i = 0; i < frames; ++i)
    out[i] *= std::min(1.0, static_cast<double>(frames - i) / (0.1 * kRate));
  return out;
}

// A button press: a short, dry tick.
Mono UiClick() {
  Noise noise(0xc11cu);
  const size_t frames = static_cast<size_t>(0.045 * kRate);
  Mono out(frames);
  Biquad band(Biquad::kBandPass, 3200, 2);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] = std::min(1.0, t / 0.0005) * (0.7 * std::sin(kTwoPi * 1800 * t) * std::exp(-t * 160) +
                                          0.5 * band(noise.Next()) * std::exp(-t * 300));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rl_sound_gen <output folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "rl_sound_gen: %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  bool ok = true;
  ok &= Save(dir, "engine_idle.wav", 1, EngineLoop(900, 11));
  ok &= Save(dir, "engine_low.wav", 1, EngineLoop(2500, 12));
  ok &= Save(dir, "engine_mid.wav", 1, EngineLoop(4500, 13));
  ok &= Save(dir, "engine_high.wav", 1, EngineLoop(6500, 14));
  ok &= SaveOgg(dir, "music_menu.ogg", 2, MenuMusic());
  ok &= SaveOgg(dir, "music_gameplay.ogg", 2, GameplayMusic());
  ok &= SaveOgg(dir, "roll_grass.ogg", 1, MonoPcm(RollGrass(), 0.7));
  ok &= SaveOgg(dir, "roll_gravel.ogg", 1, MonoPcm(RollGravel(), 0.7));
  ok &= SaveOgg(dir, "roll_mud.ogg", 1, MonoPcm(RollMud(), 0.7));
  ok &= SaveOgg(dir, "roll_snow.ogg", 1, MonoPcm(RollSnow(), 0.6));
  ok &= SaveOgg(dir, "roll_sand.ogg", 1, MonoPcm(RollSand(), 0.6));
  ok &= SaveOgg(dir, "roll_water.ogg", 1, MonoPcm(RollWater(), 0.7));
  ok &= SaveOgg(dir, "tyre_scrub.ogg", 1, MonoPcm(TyreScrub(), 0.6));
  ok &= SaveOgg(dir, "tyre_skid.ogg", 1, MonoPcm(TyreSkid(), 0.6));
  ok &= SaveOgg(dir, "impact_light.ogg", 1, MonoPcm(Impact(0, 0x1a91u), 0.8));
  ok &= SaveOgg(dir, "impact_heavy.ogg", 1, MonoPcm(Impact(1, 0x4ea7u), 0.9));
  ok &= SaveOgg(dir, "landing.ogg", 1, MonoPcm(Landing(), 0.85));
  ok &= SaveOgg(dir, "splash.ogg", 1, MonoPcm(Splash(), 0.8));
  ok &= SaveOgg(dir, "ui_click.ogg", 1, MonoPcm(UiClick(), 0.6));
  return ok ? 0 : 1;
}
