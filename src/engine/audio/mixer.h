#pragma once
// A small software mixer: voices play clips at any rate into one stereo float stream.
// The audio device's thread calls mix(); everything else runs on the main thread, so a mutex
// guards the voice list.
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/clip.h"

namespace engine::audio {

class Mixer {
 public:
  using VoiceId = std::uint32_t;  // 0 is never a voice

  explicit Mixer(int outputRate, int maxVoices = 32);

  int outputRate() const { return outputRate_; }

  // Starts a voice; when all voices are busy the oldest one is cut off.
  VoiceId play(ClipPtr clip, bool loop, float volume);
  void stop(VoiceId id);
  void stopAll();
  void setVolume(VoiceId id, float volume);
  void setLoop(VoiceId id, bool loop);
  bool isPlaying(VoiceId id) const;
  void setMasterVolume(float volume);
  int activeVoices() const;

  // Writes `frames` interleaved stereo frames (overwriting `out`), clamped to [-1, 1].
  void mix(float* out, std::size_t frames);

 private:
  struct Voice {
    VoiceId id = 0;
    ClipPtr clip;
    double position = 0;  // in clip frames
    float volume = 1;
    bool loop = false;
  };
  Voice* find(VoiceId id);
  const Voice* find(VoiceId id) const;

  int outputRate_;
  std::size_t maxVoices_;
  float master_ = 1;
  VoiceId nextId_ = 1;
  std::vector<Voice> voices_;
  mutable std::mutex mutex_;
};

}  // namespace engine::audio
