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

  // The loudest the output gets: -1.5 dBFS, so a sum of voices never clips.
  static constexpr float kCeiling = 0.8414f;
  // How long the limiter takes to give back most (1 - 1/e) of a reduction.
  static constexpr double kReleaseSeconds = 0.15;
  // A voice of a clip that is already sounding from a start this recent is in phase with it:
  // it plays at 1/(n+1) with n such voices, so a burst of the same sound does not add up.
  static constexpr double kStackSeconds = 0.03;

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

  // Writes `frames` interleaved stereo frames (overwriting `out`). Below kCeiling the voices
  // add at their volumes; a louder sum is turned down at once to kCeiling and the gain comes
  // back over kReleaseSeconds (a peak limiter without look-ahead).
  void mix(float* out, std::size_t frames);
  float limiterGain() const;

 private:
  struct Voice {
    VoiceId id = 0;
    ClipPtr clip;
    double position = 0;  // in clip frames
    float volume = 1;
    float stackGain = 1;  // below 1 for a voice started on top of the same clip
    bool loop = false;
  };
  Voice* find(VoiceId id);
  const Voice* find(VoiceId id) const;

  int outputRate_;
  std::size_t maxVoices_;
  float master_ = 1;
  float limiter_ = 1;
  float release_;  // per output frame
  VoiceId nextId_ = 1;
  std::vector<Voice> voices_;
  mutable std::mutex mutex_;
};

}  // namespace engine::audio
