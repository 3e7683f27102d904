/*
 * Turns WAV data into clips of float samples. The two loaders differ only in where the bytes come
 * from: both hand the whole file to decodeWav, which walks its chunks, checks the format, converts
 * each sample and builds the clip through the constructor. A decoding failure is a
 * std::runtime_error, which loadAsset rethrows as an AssetError.
 */
#include "engine/audio/clip.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/resources.h"

namespace engine::audio {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      channels_(channels),
      samples_(std::move(samples)) {
  // frames() divides by the channel count and length() by the rate, so neither may be zero.
  if (sampleRate_ <= 0 || channels_ < 1 || channels_ > 2)
    throw std::invalid_argument(fmt::format(
        "audio clip '{}': unsupported format ({} Hz, {} channels)", name_, sampleRate_, channels_));
}

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("{}: cannot open sound file", path));
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return decodeWav(path, bytes);
}

std::shared_ptr<AudioClip> AudioClip::loadAsset(Resources& resources, const std::string& path) {
  // Outside the try, so an exception from loadBytes itself passes through unchanged.
  std::string bytes = resources.loadBytes(path);
  try {
    return decodeWav(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  } catch (const std::exception& e) {
    throw AssetError(path, "", "", e.what());
  }
}

namespace {

std::uint32_t readU32(const std::uint8_t* p) {
  // The top byte is widened to unsigned first; as an int, a value of 128 or more would shift into
  // the sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t readU16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}

// Relies on decodeWav having checked the depth: a float is 32 bits, and the default case is a
// 32-bit integer.
float decodeSample(const std::uint8_t* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned with silence at 128: 0 gives -1, 192 gives 0.5.
      return float(int(p[0]) - 128) / 128.0f;
    case 16:
      return std::int16_t(readU16(p)) / 32768.0f;
    case 24: {
      // The three bytes fill the top of the word so the sign bit lands in place: 00 00 40 becomes
      // 0x40000000, which is 0.5.
      std::int32_t v = std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                    std::uint32_t(p[2]) << 24);
      return float(v / 2147483648.0);
    }
    default:
      return float(std::int32_t(readU32(p)) / 2147483648.0);
  }
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::decodeWav(const std::string& name,
                                                const std::vector<std::uint8_t>& bytes) {
  auto fail = [&](const std::string& what) {
    return std::runtime_error(fmt::format("{}: not a usable WAV file: {}", name, what));
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw fail("missing RIFF/WAVE header");

  int format = 0, channels = 0, rate = 0, bits = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  // pos stands at a chunk's 8-byte header; unknown chunks are skipped by their size.
  for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
    const std::uint8_t* chunk = bytes.data() + pos;
    std::size_t size = readU32(chunk + 4);
    std::size_t available = bytes.size() - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) throw fail("short fmt chunk");
      format = readU16(chunk + 8);
      channels = readU16(chunk + 10);
      rate = int(readU32(chunk + 12));
      bits = readU16(chunk + 22);
      if (format == 0xFFFE && size >= 26) format = readU16(chunk + 32);  // extensible: sub-format
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = std::min(size, available);  // tolerate writers that leave the size unset
    }
    // Chunks are padded to an even length: a size of 5 moves on by 14 bytes.
    pos += 8 + size + (size & 1);
  }
  if (!format) throw fail("no fmt chunk");
  if (!data) throw fail("no data chunk");
  bool isFloat = format == 3;
  if (format != 1 && !isFloat)
    throw fail(fmt::format("compressed format {} is not supported", format));
  if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    throw fail(fmt::format("{}-bit samples are not supported", bits));
  if (channels < 1 || channels > 2)
    throw fail(fmt::format("{} channels (mono or stereo only)", channels));
  if (rate <= 0) throw fail("sample rate is 0");

  std::size_t bytesPerSample = bits / 8;
  // Drops an incomplete last frame: 11 bytes of 16-bit stereo hold 5 whole samples, rounded down
  // to 4.
  std::size_t count = dataSize / bytesPerSample / channels * channels;
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = decodeSample(data + i * bytesPerSample, bits, isFloat);
  return std::make_shared<AudioClip>(name, rate, channels, std::move(samples));
}

}  // namespace engine::audio
