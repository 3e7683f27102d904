/*
 * Turns WAV bytes into an AudioClip of interleaved float samples. loadWav and loadAsset each read
 * the whole file into memory and hand it to decodeWav, which walks the chunks, checks the format
 * they describe and then converts the data, either sample by sample or block by block for IMA
 * ADPCM. Decoding failures are thrown as std::runtime_error with the given name in front;
 * loadAsset rethrows them as AssetError.
 */
#include "engine/audio/clip.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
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
  // frames() divides by the channel count and length() by the rate, so a zero in either must never
  // get past construction. The message reads name_ because the parameter has already been moved
  // from.
  if (sampleRate_ <= 0 || channels_ < 1 || channels_ > 2)
    throw std::invalid_argument(fmt::format(
        "audio clip '{}': unsupported format ({} Hz, {} channels)", name_, sampleRate_, channels_));
}

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("{}: cannot open sound file", path));
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return decodeWav(path, bytes);
}

std::shared_ptr<AudioClip> AudioClip::loadAsset(Resources& resources, const std::string& path) {
  std::string bytes = resources.loadBytes(path);
  // loadBytes stays outside the try, so its own errors pass through unchanged and only decoding
  // errors are rewrapped.
  try {
    return decodeWav(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  } catch (const std::exception& e) {
    throw AssetError(path, "", "", e.what());
  }
}

namespace {

std::uint32_t readU32(const std::uint8_t* p) {
  // Built byte by byte, least significant first, so the host's byte order and alignment don't
  // matter. The top byte is made unsigned before the shift because 128 or more would otherwise
  // reach the sign bit of an int.
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t readU16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}

// Expects bits / 8 readable bytes at p and a width that decodeWav has already accepted; the
// default case therefore means 32-bit integers.
float decodeSample(const std::uint8_t* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    // Copied rather than cast, since a sample may lie at an unaligned address.
    std::memcpy(&f, p, 4);
    return f;
  }
  switch (bits) {
    case 8:
      // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives
      // about 0.992.
      return float(int(p[0]) - 128) / 128.0f;
    case 16:
      return std::int16_t(readU16(p)) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word so that the sample's sign bit becomes bit 31.
      // FF FF FF becomes -256, and dividing by 2^31 gives -1/2^23, the smallest negative 24-bit
      // step.
      std::int32_t v = std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                    std::uint32_t(p[2]) << 24);
      return float(v / 2147483648.0);
    }
    default:
      return float(std::int32_t(readU32(p)) / 2147483648.0);
  }
}

// IMA ADPCM (WAV format 0x11), mono: blocks of a 4-byte header (the first sample exact, the
// step index) and then two 4-bit codes a byte, low nibble first. The browser build packs
// its sounds so (tools/pack_web_assets.py): a quarter of the bytes of 16-bit PCM.
std::vector<float> decodeImaAdpcm(const std::uint8_t* data, std::size_t size,
                                  std::size_t blockAlign, std::size_t frames) {
  static constexpr int kIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  static constexpr int kSteps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
      25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
      88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
      307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
      1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
      3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
      12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  // The header yields one frame and each later byte two: a 256-byte block holds 1 + 252 * 2 = 505.
  // blockAlign must be above 4, which decodeWav checks, or the unsigned subtraction could wrap.
  std::size_t perBlock = 1 + (blockAlign - 4) * 2;
  // Without a "fact" chunk frames is SIZE_MAX, which reserve could not satisfy, so it is capped by
  // what the data can hold. A partial last block counts as whole here: 300 bytes in blocks of 256
  // cap at 1010.
  frames = std::min(frames, (size + blockAlign - 1) / blockAlign * perBlock);
  std::vector<float> samples;
  samples.reserve(frames);
  for (std::size_t block = 0; block + 4 <= size && samples.size() < frames; block += blockAlign) {
    const std::uint8_t* p = data + block;
    int predicted = std::int16_t(readU16(p));
    // The index comes straight from the file, so it is limited to the last entry of kSteps.
    int index = std::min<int>(p[2], 88);
    samples.push_back(float(predicted) / 32768.0f);
    std::size_t end = std::min(size, block + blockAlign);
    for (std::size_t i = block + 4; i < end && samples.size() < frames; ++i) {
      for (int code : {data[i] & 0xF, data[i] >> 4}) {
        int step = kSteps[index];
        // The code's low three bits add step, step/2 and step/4 to a base of step/8; bit 3 is the
        // sign. With step 16, code 5 gives 2 + 16 + 4 = 22 and code 13 gives -22, and both raise
        // the index by 4.
        int delta = step >> 3;
        if (code & 4) delta += step;
        if (code & 2) delta += step >> 1;
        if (code & 1) delta += step >> 2;
        predicted = std::clamp(code & 8 ? predicted - delta : predicted + delta, -32768, 32767);
        index = std::clamp(index + kIndexStep[code & 7], 0, 88);
        // Checked again for each nibble because the frame count may end between the two codes of
        // one byte.
        if (samples.size() < frames) samples.push_back(float(predicted) / 32768.0f);
      }
    }
  }
  return samples;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::decodeWav(const std::string& name,
                                                const std::vector<std::uint8_t>& bytes) {
  auto fail = [&](const std::string& what) {
    return std::runtime_error(fmt::format("{}: not a usable WAV file: {}", name, what));
  };
  // The length test comes first so that the comparisons never read beyond a short buffer.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw fail("missing RIFF/WAVE header");

  int format = 0, channels = 0, rate = 0, bits = 0;
  std::size_t blockAlign = 0, frames = SIZE_MAX;  // frames: a compressed file's "fact"
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  // Each chunk is a 4-byte id, a 4-byte size and its payload. Ids not handled below are skipped,
  // so the order of the chunks doesn't matter and the checks wait until after the loop.
  for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
    const std::uint8_t* chunk = bytes.data() + pos;
    std::size_t size = readU32(chunk + 4);
    std::size_t available = bytes.size() - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) throw fail("short fmt chunk");
      format = readU16(chunk + 8);
      channels = readU16(chunk + 10);
      rate = int(readU32(chunk + 12));
      blockAlign = readU16(chunk + 20);
      bits = readU16(chunk + 22);
      // The sub-format starts 24 bytes into the payload and its first two bytes hold the format
      // code, hence the minimum size of 26.
      if (format == 0xFFFE && size >= 26) format = readU16(chunk + 32);  // extensible: sub-format
    } else if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4 && size <= available) {
      frames = readU32(chunk + 8);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = std::min(size, available);  // tolerate writers that leave the size unset
    }
    // Chunks are padded to an even length: a payload of 5 bytes moves pos on by 14.
    pos += 8 + size + (size & 1);
  }
  if (!format) throw fail("no fmt chunk");
  if (!data) throw fail("no data chunk");
  if (rate <= 0) throw fail("sample rate is 0");
  if (format == 0x11) {
    if (channels != 1) throw fail(fmt::format("IMA ADPCM with {} channels (mono only)", channels));
    if (bits != 4 || blockAlign <= 4) throw fail("IMA ADPCM with a bad block layout");
    return std::make_shared<AudioClip>(name, rate, 1,
                                       decodeImaAdpcm(data, dataSize, blockAlign, frames));
  }
  bool isFloat = format == 3;
  if (format != 1 && !isFloat)
    throw fail(fmt::format("compressed format {} is not supported", format));
  if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    throw fail(fmt::format("{}-bit samples are not supported", bits));
  if (channels < 1 || channels > 2)
    throw fail(fmt::format("{} channels (mono or stereo only)", channels));

  std::size_t bytesPerSample = bits / 8;
  // The integer divisions drop an incomplete last frame: 11 bytes of 16-bit stereo make 5 samples,
  // cut to 4.
  std::size_t count = dataSize / bytesPerSample / channels * channels;
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = decodeSample(data + i * bytesPerSample, bits, isFloat);
  return std::make_shared<AudioClip>(name, rate, channels, std::move(samples));
}

}  // namespace engine::audio
