/*
 * Sums the playing voices into a stereo buffer, resampling each clip to the output rate, and then
 * limits the peaks. play() appends to voices_, mix() moves every voice forward and removes those
 * that have ended, and the other calls reach a voice by its id. Public calls that touch the voices
 * or gains take mutex_, which is not recursive, so they must not call one another while holding
 * it.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine::audio {

// The initialisers run before the check in the body, so they must cope with bad arguments
// themselves: no division by a zero rate, no negative count turned into a huge size. At 48000 Hz
// release_ is about 1/7200.
Mixer::Mixer(int outputRate, int maxVoices)
    : outputRate_(outputRate),
      maxVoices_(std::size_t(std::max(maxVoices, 0))),
      release_(outputRate > 0 ? float(1 - std::exp(-1 / (kReleaseSeconds * outputRate))) : 0) {
  if (outputRate <= 0 || maxVoices <= 0)
    throw std::invalid_argument("audio mixer: output rate and voice count must be positive");
  voices_.reserve(maxVoices_);
}

// The caller must hold mutex_, and the pointer is good only until voices_ next changes.
Mixer::Voice* Mixer::find(VoiceId id) {
  auto it =
      std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
  return it == voices_.end() ? nullptr : &*it;
}

const Mixer::Voice* Mixer::find(VoiceId id) const {
  return const_cast<Mixer*>(this)->find(id);
}

Mixer::VoiceId Mixer::play(ClipPtr clip, bool loop, float volume) {
  // An empty clip is refused because mix() would read a sample that isn't there if it looped.
  if (!clip || clip->frames() == 0) return 0;
  std::lock_guard lock(mutex_);
  // New voices go to the back, so the front one is the oldest. It is removed before the count
  // below and doesn't lower the new voice's gain.
  if (voices_.size() >= maxVoices_) voices_.erase(voices_.begin());
  Voice voice;
  // In clip frames, like position: 0.03 s at 44100 Hz is 1323. Two such voices give the new one a
  // gain of 1/3.
  const double recent = kStackSeconds * clip->sampleRate();
  const auto inPhase = std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
    return v.clip == clip && v.position < recent;
  });
  voice.stackGain = 1.0f / float(1 + inPhase);
  voice.id = nextId_++;
  // After the counter wraps, 0 is skipped because it means no voice.
  if (nextId_ == 0) nextId_ = 1;
  voice.clip = std::move(clip);
  voice.loop = loop;
  voice.volume = volume;
  voices_.push_back(std::move(voice));
  return voices_.back().id;
}

void Mixer::stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == id; });
}

void Mixer::stopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

void Mixer::setVolume(VoiceId id, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) v->volume = volume;
}

void Mixer::setLoop(VoiceId id, bool loop) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) v->loop = loop;
}

bool Mixer::isPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  return find(id) != nullptr;
}

void Mixer::setMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = volume;
}

int Mixer::activeVoices() const {
  std::lock_guard lock(mutex_);
  return int(voices_.size());
}

void Mixer::mix(float* out, std::size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    const AudioClip& clip = *v.clip;
    const float* s = clip.samples().data();
    const std::size_t length = clip.frames();
    const int ch = clip.channels();
    // Clip frames per output frame: a 44100 Hz clip at 48000 Hz advances by 0.91875.
    const double step = double(clip.sampleRate()) / outputRate_;
    const float gain = v.volume * v.stackGain * master_;
    for (std::size_t i = 0; i < frames; ++i) {
      if (v.position >= double(length)) {
        if (!v.loop) break;
        // Subtracting the length keeps the fraction, so the loop stays in time: 1000.4 in a clip
        // of 1000 frames becomes 0.4.
        v.position -= double(length);
      }
      // Linear interpolation; the frame after the last is the first when looping, else silence.
      std::size_t a = std::size_t(v.position);
      std::size_t b = a + 1;
      float t = float(v.position - double(a));
      bool hasNext = b < length || v.loop;
      if (b >= length) b = 0;
      for (int c = 0; c < 2; ++c) {
        int k = ch == 2 ? c : 0;
        float next = hasNext ? s[b * ch + k] : 0.0f;
        out[i * 2 + c] += gain * (s[a * ch + k] + (next - s[a * ch + k]) * t);
      }
      v.position += step;
    }
  }
  std::erase_if(voices_,
                [](const Voice& v) { return !v.loop && v.position >= double(v.clip->frames()); });
  for (std::size_t i = 0; i < frames; ++i) {
    float& left = out[i * 2];
    float& right = out[i * 2 + 1];
    // Both channels share one gain, taken from the louder, so limiting doesn't shift the stereo
    // balance.
    const float peak = std::max(std::fabs(left), std::fabs(right));
    const float allowed = peak > kCeiling ? kCeiling / peak : 1.0f;
    // A peak of twice kCeiling drops the gain to 0.5 at once; afterwards each frame regains a
    // release_ share of what is missing from 1. limiter_ carries over between calls, so buffer
    // boundaries don't show.
    limiter_ = std::min(limiter_ + (1 - limiter_) * release_, allowed);
    // The clamp only catches the rounding of the division.
    left = std::clamp(left * limiter_, -kCeiling, kCeiling);
    right = std::clamp(right * limiter_, -kCeiling, kCeiling);
  }
}

float Mixer::limiterGain() const {
  std::lock_guard lock(mutex_);
  return limiter_;
}

}  // namespace engine::audio
