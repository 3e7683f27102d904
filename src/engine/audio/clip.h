#pragma once
// A sound clip decoded once from a WAV file into float samples at its own rate.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Resources;
}

namespace engine::audio {

class AudioClip {
 public:
  static constexpr const char* kAssetType = "AudioClip";
  // A WAV file under assets/ ("sounds/gate.wav"); throws AssetError naming it.
  static std::shared_ptr<AudioClip> loadAsset(Resources& resources, const std::string& path);

  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

  // Reads a RIFF/WAVE file of PCM 8/16/24/32-bit integers or 32-bit floats, mono or stereo.
  // Throws std::runtime_error naming the file and what is wrong with it.
  static std::shared_ptr<AudioClip> loadWav(const std::string& path);
  static std::shared_ptr<AudioClip> decodeWav(const std::string& name,
                                              const std::vector<std::uint8_t>& bytes);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  std::size_t frames() const { return samples_.size() / channels_; }
  double length() const { return double(frames()) / sampleRate_; }  // seconds
  // Interleaved samples in [-1, 1].
  const std::vector<float>& samples() const { return samples_; }

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine::audio
