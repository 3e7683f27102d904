#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/audio/audio.h"
#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "engine/presentation_fixture.h"

namespace {

using engine::audio::AudioClip;
using engine::audio::Mixer;

// A WAV file in memory: `frames` frames of the given sample bytes repeated.
std::vector<std::uint8_t> wav(int format, int channels, int rate, int bits,
                              std::vector<std::uint8_t> frame, int frames) {
  // For the header to agree with the data, `frame` must hold channels * bits / 8 bytes: 4 for
  // 16-bit stereo. Unusual values are written as given, which is how the bad files are made.
  std::vector<std::uint8_t> data;
  for (int i = 0; i < frames; ++i) data.insert(data.end(), frame.begin(), frame.end());
  // WAV numbers are little-endian, so the low byte goes first: 836, or 0x344, becomes 44 03 00 00.
  auto u32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
  };
  auto u16 = [](std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
  };
  std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk with its header,
  // 8 for the data header, then the samples. 800 bytes of data give 836.
  u32(out, std::uint32_t(36 + data.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(out, 16);
  u16(out, std::uint16_t(format));
  u16(out, std::uint16_t(channels));
  u32(out, std::uint32_t(rate));
  // Bytes per second, then bytes per frame: 22050 Hz in 16-bit stereo gives 88200 and 4.
  u32(out, std::uint32_t(rate * channels * bits / 8));
  u16(out, std::uint16_t(channels * bits / 8));
  u16(out, std::uint16_t(bits));
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  u32(out, std::uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Copies the bytes as they lie in memory, which matches the file's order on a little-endian
// machine: -0.25 gives 00 00 80 BE.
std::vector<std::uint8_t> floatBytes(float f) {
  std::vector<std::uint8_t> b(4);
  std::memcpy(b.data(), &f, 4);
  return b;
}

// Four encodings must land on one scale from -1 to 1. An 8-bit sample is unsigned around 128, so
// 192 gives (192 - 128) / 128 = 0.5; 0x4000 / 0x8000 and 0x400000 / 0x800000 give 0.5 as well, and
// a float passes through unchanged.
TEST(AudioClip, DecodesPcmAndFloatFormats) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int channels;
    float first;
  } cases[] = {
      {"8-bit", wav(1, 1, 8000, 8, {192}, 800), 1, 0.5f},
      {"16-bit stereo", wav(1, 2, 22050, 16, {0x00, 0x40, 0x00, 0xC0}, 2205), 2, 0.5f},
      {"24-bit", wav(1, 1, 8000, 24, {0x00, 0x00, 0x40}, 800), 1, 0.5f},
      {"float", wav(3, 1, 8000, 32, floatBytes(-0.25f), 800), 1, -0.25f},
  };
  for (auto& c : cases) {
    auto clip = AudioClip::decodeWav(c.name, c.bytes);
    EXPECT_EQ(clip->channels(), c.channels) << c.name;
    // 800 frames at 8000 Hz and 2205 at 22050 Hz both last 0.1 s; counting samples instead of
    // frames would make the stereo clip twice as long.
    EXPECT_NEAR(clip->length(), 0.1, 1e-6) << c.name;
    EXPECT_NEAR(clip->samples()[0], c.first, 1e-4) << c.name;
  }
}

TEST(AudioClip, BadFilesSayWhatIsWrong) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {{'R', 'I', 'F', 'F'}, "missing RIFF/WAVE header"},
      {wav(2, 1, 8000, 4, {0}, 10), "compressed format 2"},
      {wav(1, 6, 8000, 16, {0, 0}, 6), "6 channels"},
      {wav(1, 1, 8000, 12, {0, 0}, 6), "12-bit"},
      {wav(0x11, 2, 8000, 4, {0, 0}, 6), "IMA ADPCM with 2 channels"},
      {wav(0x11, 1, 8000, 4, {0, 0}, 6), "IMA ADPCM with a bad block layout"},  // no block size
  };
  for (auto& c : cases) {
    try {
      AudioClip::decodeWav("sounds/bad.wav", c.bytes);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("sounds/bad.wav"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// IMA ADPCM as the browser build packs its sounds: two blocks of 6 bytes (a header of the
// exact first sample and the step index, then 4 codes, low nibble first), the "fact" chunk
// cutting the last block's padding. The samples are worked out by hand from the IMA tables.
TEST(AudioClip, DecodesImaAdpcmBlocks) {
  std::vector<std::uint8_t> blocks = {0xE8, 0x03, 0, 0, 0x07, 0x9F,   // 1000, codes 7 0 15 9
                                      0x0C, 0xFE, 0, 0, 0x00, 0x70};  // -500, codes 0 0 0 7
  std::vector<std::uint8_t> bytes{
      'R',  'I', 'F', 'F', 0,    0,    0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 20, 0, 0, 0,
      0x11, 0,   1,   0,   0x40, 0x1F, 0, 0, 0,   0,   0,   0,   6,   0,   4,   0,   2,  0, 5, 0,
      'f',  'a', 'c', 't', 4,    0,    0, 0, 9,   0,   0,   0,   'd', 'a', 't', 'a', 12, 0, 0, 0};
  bytes.insert(bytes.end(), blocks.begin(), blocks.end());
  auto clip = AudioClip::decodeWav("sounds/adpcm.wav", bytes);
  EXPECT_EQ(clip->sampleRate(), 8000);
  std::vector<float> expected;
  for (int s : {1000, 1011, 1013, 988, 978, -500, -500, -500, -500})
    expected.push_back(float(s) / 32768.0f);
  EXPECT_EQ(clip->samples(), expected);
}

// Past loading, only the length is checked, so a sound can be replaced under its name as long as
// it stays between 0.05 and 10 s.
TEST(AudioClip, CommittedSoundsLoad) {
  for (const char* name :
       {"ball_hit", "gate", "wall", "block_pop", "win_jingle", "fail_jingle", "main_theme"}) {
    auto clip = AudioClip::loadWav(std::string(PANROLL_ASSETS_DIR) + "/sounds/" + name + ".wav");
    EXPECT_GT(clip->length(), 0.05) << name;
    EXPECT_LT(clip->length(), 10.0) << name;
  }
}

// One channel with the same value throughout, so a mixed sample depends on the volumes and on
// which voices still play, not on the position read.
std::shared_ptr<AudioClip> constantClip(int rate, std::size_t frames, float value) {
  return std::make_shared<AudioClip>("constant", rate, 1, std::vector<float>(frames, value));
}

TEST(Mixer, MixesVoicesAtVolumeAndEndsOneShots) {
  // Clips and mixer share the rate 1000, so clip frames and output frames match one to one. The
  // buffer is interleaved stereo: frame n starts at index 2 * n.
  Mixer mixer(1000);
  mixer.play(constantClip(1000, 100, 0.5f), false, 0.5f);
  mixer.play(constantClip(1000, 200, 0.25f), false, 1);
  std::vector<float> out(2 * 150);
  mixer.mix(out.data(), 150);
  EXPECT_FLOAT_EQ(out[0], 0.5f);         // 0.25 + 0.25, left
  EXPECT_FLOAT_EQ(out[1], 0.5f);         // and right
  EXPECT_FLOAT_EQ(out[2 * 120], 0.25f);  // the first voice ended at frame 100
  EXPECT_EQ(mixer.activeVoices(), 1);
  // This reaches frame 250, past the second clip's 200, so its voice ends as well.
  mixer.mix(out.data(), 100);
  EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST(Mixer, LoopsResamplesClampsAndCutsTheOldestVoice) {
  Mixer mixer(2000, 2);
  auto looped = mixer.play(constantClip(1000, 10, 1), true, 1);  // half-rate clip: 20 output frames
  std::vector<float> out(2 * 100);
  mixer.mix(out.data(), 100);
  EXPECT_TRUE(mixer.isPlaying(looped));
  auto second = mixer.play(constantClip(1000, 1000, 1), false, 1);
  mixer.mix(out.data(), 10);
  EXPECT_FLOAT_EQ(out[0], Mixer::kCeiling);  // 2 limited to the ceiling
  auto third = mixer.play(constantClip(1000, 1000, 1), false, 1);
  EXPECT_FALSE(mixer.isPlaying(looped));
  EXPECT_TRUE(mixer.isPlaying(second) && mixer.isPlaying(third));
  mixer.stopAll();
  EXPECT_EQ(mixer.activeVoices(), 0);
}

// Twenty full-scale voices at once stay under the ceiling; once they end, the limiter gives
// its gain back and a quiet voice plays at its own level again.
TEST(Mixer, LimitsALoudSumAndReleasesAfterwards) {
  Mixer mixer(1000);
  for (int i = 0; i < 20; ++i)
    mixer.play(constantClip(1000 + i, 50, i % 2 ? 1.0f : 0.9f), false, 1);
  std::vector<float> out(2 * 50);
  mixer.mix(out.data(), 50);
  for (float sample : out) EXPECT_LE(std::fabs(sample), Mixer::kCeiling);
  EXPECT_LT(mixer.limiterGain(), 0.2f);
  std::vector<float> silence(2 * 1000);
  mixer.mix(silence.data(), 1000);  // a second: more than six release times
  EXPECT_GT(mixer.limiterGain(), 0.99f);
  mixer.play(constantClip(1000, 10, 0.5f), false, 1);
  mixer.mix(out.data(), 1);
  EXPECT_NEAR(out[0], 0.5f, 0.005f);
}

// The same clip started several times at once is one sound, not a sum in phase: the second
// voice plays at a half, the third at a third; one started later plays at full volume.
TEST(Mixer, TheSameClipStartedTogetherDoesNotAddUp) {
  Mixer mixer(1000);
  auto clip = constantClip(1000, 200, 0.1f);
  for (int i = 0; i < 3; ++i) mixer.play(clip, false, 1);
  std::vector<float> out(2 * 100);
  mixer.mix(out.data(), 100);
  EXPECT_NEAR(out[0], 0.1f * (1 + 0.5f + 1.0f / 3), 1e-6);
  mixer.play(clip, false, 1);  // the others are 100 ms in
  mixer.mix(out.data(), 1);
  EXPECT_NEAR(out[0], 0.1f * (2 + 0.5f + 1.0f / 3), 1e-6);
}

class AudioSourceTest : public presentation_test::PresentationTest {
 protected:
  // Fills the reference by hand; nothing is read from the path. At 1000 Hz, 0.5 s makes 500
  // frames.
  engine::AssetRef<AudioClip> clip(double seconds) {
    engine::AssetRef<AudioClip> ref;
    ref.path = "sounds/test.wav";
    ref.asset = constantClip(1000, std::size_t(seconds * 1000), 0.1f);
    return ref;
  }
};

TEST_F(AudioSourceTest, PlaysForTheClipLengthInRealTimeWithoutADevice) {
  auto& source = object("Source").addComponent<engine::AudioSource>();
  source.setClip(clip(0.5));
  source.play();
  EXPECT_TRUE(source.isPlaying());
  engine::Time::setTimeScale(0);  // game time stopped: audio still plays out
  // 25 frames of 1/60 s are 0.42 s, short of the clip's 0.5; the 10 after them make 0.58 s, past
  // its end.
  for (int i = 0; i < 25; ++i) frame(1.0f / 60);
  EXPECT_TRUE(source.isPlaying());
  for (int i = 0; i < 10; ++i) frame(1.0f / 60);
  EXPECT_FALSE(source.isPlaying());
  engine::Time::setTimeScale(1);
}

TEST_F(AudioSourceTest, LoopsStopsAndStopsWhenDeactivated) {
  engine::GameObject& o = object("Source");
  auto& source = o.addComponent<engine::AudioSource>();
  source.setClip(clip(0.1));
  source.setLoop(true);
  source.play();
  // 30 frames last 0.5 s, five times the clip, so time() has to wrap to stay under 0.1.
  for (int i = 0; i < 30; ++i) frame(1.0f / 60);
  EXPECT_TRUE(source.isPlaying());
  EXPECT_LT(source.time(), 0.1f);
  source.stop();
  EXPECT_FALSE(source.isPlaying());
  source.play();
  o.setActive(false);
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, DrivesTheMixerWhenOneIsAttached) {
  Mixer mixer(1000);
  engine::AudioModule::setOutput(&mixer);
  object("Listener").addComponent<engine::AudioListener>();
  auto& source = object("Source").addComponent<engine::AudioSource>();
  source.setClip(clip(1));
  source.play();
  // The voice starts within play(), before a frame has run.
  EXPECT_EQ(mixer.activeVoices(), 1);
  source.setVolume(0.5f);
  // The volume changes on a voice that is already playing; after a frame the mixed sample must be
  // 0.1 * 0.5 = 0.05.
  frame();
  std::vector<float> out(2);
  mixer.mix(out.data(), 1);
  EXPECT_FLOAT_EQ(out[0], 0.05f);
  source.setClip(clip(2));  // another clip stops the source
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(mixer.activeVoices(), 0);
  // The mixer dies with this scope, so the module must let go of it first.
  engine::AudioModule::setOutput(nullptr);
}

// The window opens its device in the background: music that began before it is heard once
// it is there, sounds that already ended are not.
TEST_F(AudioSourceTest, MusicStartedBeforeTheDeviceOpenedPlaysOnceItIs) {
  object("Listener").addComponent<engine::AudioListener>();
  auto& music = object("Music").addComponent<engine::AudioSource>();
  music.setClip(clip(1));
  music.setLoop(true);
  music.play();
  auto& blip = object("Blip").addComponent<engine::AudioSource>();
  blip.setClip(clip(0.01));
  blip.play();
  frame();
  Mixer mixer(1000);
  engine::AudioModule::setOutput(&mixer);
  frame();
  EXPECT_EQ(mixer.activeVoices(), 1);
  frame();
  EXPECT_EQ(mixer.activeVoices(), 1) << "started once";
  music.stop();
  EXPECT_EQ(mixer.activeVoices(), 0);
  engine::AudioModule::setOutput(nullptr);
}

}  // namespace
