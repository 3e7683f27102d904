// The audio channels: sound channels used in turn, the main theme and the jingles on the
// music channels, fades and the side tracks' countdown in game time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../game_fixture.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/audio/audio_systems.h"

namespace game {
namespace {

using Clip = engine::AssetRef<engine::audio::AudioClip>;

// Only the audio group runs here, not the whole schedule. Tests set app states or create request
// entities themselves, then call step() to let the group handle them.
struct AudioTest : ::testing::Test, gametest::GameFixture {
  std::unique_ptr<AudioGroupSystems> audio;

  AudioTest() {
    for (const char* name : {"main_theme", "win_jingle", "fail_jingle", "ball_hit", "gate"}) {
      // The real sound files are copied into the test's asset folder, since several tests depend
      // on clip lengths. Binary mode keeps the bytes unchanged on every platform.
      std::ifstream in(std::string(PANROLL_ASSETS_DIR) + "/sounds/" + name + ".wav",
                       std::ios::binary);
      assets.write(std::string("sounds/") + name + ".wav",
                   std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // The fade-in values describe the ducking, down to 0.25 in half a second when a jingle starts.
    // The fade-out values describe the return to full volume in one second.
    assets.write("config/audio.json", R"({"soundFXList": ["sounds/ball_hit.wav", "sounds/gate.wav"],
      "mainThemeMusic": "sounds/main_theme.wav", "fadeInTime": 0.5, "fadeInVolume": 0.25,
      "fadeOutTime": 1, "fadeOutVolume": 1, "winMusic": "sounds/win_jingle.wav",
      "failMusic": "sounds/fail_jingle.wav"})");
    contexts().state.isStaticAppState(true);
    audio = std::make_unique<AudioGroupSystems>(contexts());
    audio->initialize();
  }

  // Changes members of the audio section's file and reloads the configuration.
  void editAudioSettings(const std::string& changes) {
    const std::filesystem::path file = assets.root() / "config/audio.json";
    std::ifstream in(file);
    engine::Json section = engine::Json::parse(in);
    // A merge patch replaces the named keys and keeps the rest, so {"fadeInTime": 0} leaves the
    // volumes and clips alone. An array is replaced as a whole, which is how one test empties the
    // sound list.
    section.merge_patch(engine::Json::parse(changes));
    assets.write("config/audio.json", section.dump());
    // Without the unload the group would go on with the settings it had already read.
    RootConfig::Unload();
  }
  AudioContext& audioContext() { return contexts().audio; }
  // One frame: the clock moves on by `dt` real seconds, then the group runs.
  void step(float dt = 1.0f / 60.0f) {
    runtime->frame(dt);
    audio->execute();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // This one entity also carries the two indices that say which sound channel and which side
  // channel come next.
  AudioEntity& listener() {
    return *audioContext().getGroup(AudioMatcher::AudioListener()).getSingleEntity();
  }
  AudioEntity& mainTrack() {
    return *audioContext()
                .getGroup(AudioMatcher::AllOf(
                    {AudioMatcher::MusicChannel(), AudioMatcher::MainTrackMusic()}))
                .getSingleEntity();
  }
  std::vector<AudioEntity*> sideTracks() {
    return audioContext()
        .getGroup(
            AudioMatcher::AllOf({AudioMatcher::MusicChannel(), AudioMatcher::SideTrackMusic()}))
        .getEntities();
  }
  // The index counts in the order in which the group lists its channels, and the tests take that
  // to be the order in which they are used.
  engine::AudioSource& soundChannel(int i) {
    return *audioContext()
                .getGroup(AudioMatcher::SoundChannel())
                .getEntities()[size_t(i)]
                ->soundChannel()
                .value;
  }
  engine::AudioSource& mainSource() { return *mainTrack().musicChannel().value; }
  float mainVolume() { return mainTrack().volume().value; }
  Clip clip(const std::string& name) { return loadAudioClip("sounds/" + name + ".wav"); }
  void playSound(const Clip& c) { audioContext().createEntity()->AddRequestPlaySound(c); }
  void playSide(const Clip& c) { audioContext().createEntity()->AddRequestPlaySideTrackMusic(c); }
  // Subtracts the entities that stay: one listener, 16 sound channels and 4 music channels. What
  // remains are requests that nobody has consumed.
  size_t requestsLeft() { return audioContext().count() - 1 - 16 - 4; }
};

TEST_F(AudioTest, TheChannelsAreMadeOnceUnderOneListener) {
  engine::GameObject* root = engine::Scene::current().find("[AudioChannels]");
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->getComponent<engine::AudioListener>(), nullptr);
  auto* sounds = engine::Scene::current().find("[AudioChannels]/-sounds");
  auto* music = engine::Scene::current().find("[AudioChannels]/-music");
  ASSERT_TRUE(sounds && music);
  EXPECT_EQ(sounds->getComponents<engine::AudioSource>().size(), 16u);
  EXPECT_EQ(music->getComponents<engine::AudioSource>().size(), 4u);
  for (auto* source : music->getComponents<engine::AudioSource>()) {
    EXPECT_FALSE(source->playOnAwake);
    EXPECT_FALSE(source->loop);
  }
  EXPECT_EQ(listener().soundChannelIndex().value, 0);
  // The side index starts at 1 because music channel 0 belongs to the main track. That leaves
  // three of the four music channels for jingles.
  EXPECT_EQ(listener().sideMusicChannelIndex().value, 1);
  EXPECT_EQ(listener().audioListener().value.get(), root);
  EXPECT_EQ(sideTracks().size(), 3u);
  EXPECT_FLOAT_EQ(mainVolume(), 1);
}

TEST_F(AudioTest, TheSeventeenthSoundPlaysOnChannelZeroAgainAndCutsItOff) {
  Clip hit = clip("ball_hit"), gate = clip("gate");
  // Sixteen requests in one frame take one channel each, and the index goes from 15 back to 0.
  for (int i = 0; i < 16; ++i) playSound(hit);
  step();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(soundChannel(i).isPlaying()) << i;
  EXPECT_EQ(listener().soundChannelIndex().value, 0);
  EXPECT_EQ(requestsLeft(), 0u);
  playSound(gate);
  step();
  EXPECT_EQ(soundChannel(0).currentClip(), gate.get());
  // A position of 0 shows that the channel started afresh with the new clip, although the first
  // sound was still playing on it. Channel 1 is checked to be untouched.
  EXPECT_FLOAT_EQ(soundChannel(0).time(), 0);
  EXPECT_EQ(soundChannel(1).currentClip(), hit.get());
  EXPECT_EQ(listener().soundChannelIndex().value, 1);
}

TEST_F(AudioTest, AnEmptySoundListPlaysNothingButStillMovesTheChannelOn) {
  playSound(clip("ball_hit"));
  step();
  editAudioSettings(R"({"soundFXList": []})");
  // Put back to 0 so that the expected value of 1 can come only from the request without a clip.
  listener().ReplaceSoundChannelIndex(0);
  gameContext().createEntity()->isGameStarted(true);
  step();  // the effect is requested after the sound requests ran
  step();
  // This channel was given ball_hit at the start of the test. The request without a clip takes its
  // turn all the same and leaves the channel silent.
  EXPECT_FALSE(soundChannel(0).isPlaying());
  EXPECT_EQ(listener().soundChannelIndex().value, 1);
}

TEST_F(AudioTest, AGameStartPlaysAnEffectWithoutTouchingTheGameRandomSequence) {
  engine::Random::InitState(99);
  // The first number drawn after seeding with 99. The same seed is set again below, so if choosing
  // the effect drew from the game's generator, the number drawn at the end would differ.
  const int expected = [] {
    engine::Random::InitState(99);
    return engine::Random::Range(0, 1000000);
  }();
  engine::Random::InitState(99);
  gameContext().createEntity()->isGameStarted(true);
  step();
  step();
  const auto* played = soundChannel(0).currentClip();
  // Which of the two effects plays is left to chance, so either is accepted.
  EXPECT_TRUE(played == clip("ball_hit").get() || played == clip("gate").get());
  EXPECT_EQ(engine::Random::Range(0, 1000000), expected);
}

TEST_F(AudioTest, TheMainMenuStartsTheThemeOnceAndReenteringLeavesItAlone) {
  app().transitionMainMenu(true);
  step();
  EXPECT_TRUE(mainSource().isPlaying());
  EXPECT_EQ(mainSource().currentClip(), clip("main_theme").get());
  EXPECT_TRUE(mainSource().loop);
  // A position and a volume that a fresh start would not have, so a restart of the theme on
  // re-entry would show in the checks below.
  mainSource().advance(1.25);
  mainSource().setVolume(0.4f);  // as a fade left it
  app().transitionMainMenu(false);
  step();
  app().transitionMainMenu(true);
  step();
  EXPECT_DOUBLE_EQ(mainSource().time(), 1.25);
  EXPECT_FLOAT_EQ(mainSource().volume, 0.4f);
  EXPECT_EQ(requestsLeft(), 0u);
}

TEST_F(AudioTest, TwoMainTrackRequestsInOneRunPlayTheLastAndLeaveNone) {
  Clip theme = clip("main_theme"), win = clip("win_jingle");
  // Both requests are handled in the same run. The later one decides the clip and the looping, and
  // the earlier one has to be consumed too, or it would play in a later frame.
  audioContext().createEntity()->AddRequestPlayMainTrackMusic(win);
  audioContext().createEntity()->AddRequestPlayMainTrackMusic(theme).isLoop(true);
  step();
  EXPECT_EQ(mainSource().currentClip(), theme.get());
  EXPECT_TRUE(mainSource().loop);
  EXPECT_EQ(requestsLeft(), 0u);
  // Main music still works afterwards.
  audioContext().createEntity()->AddRequestPlayMainTrackMusic(win);
  step();
  EXPECT_EQ(mainSource().currentClip(), win.get());
}

TEST_F(AudioTest, SideTracksUseChannelsOneTwoThreeThenOneAgain) {
  Clip win = clip("win_jingle");
  auto sides = sideTracks();
  std::vector<int> used;
  for (int i = 0; i < 4; ++i) {
    // The index is read before the request, so it names the channel that the request is about to
    // use. After channel 3 it returns to 1, not to 0, where the theme plays.
    used.push_back(listener().sideMusicChannelIndex().value);
    playSide(win);
    step();
  }
  EXPECT_EQ(used, (std::vector<int>{1, 2, 3, 1}));
  EXPECT_EQ(listener().sideMusicChannelIndex().value, 2);
  for (AudioEntity* side : sides) {
    EXPECT_TRUE(side->musicChannel().value->isPlaying());
    EXPECT_TRUE(side->hasClipLength());
  }
  // The fourth jingle reused the first side channel in the last step, so its countdown is back at
  // the full length of the clip.
  EXPECT_NEAR(sides[0]->clipLength().value, win->length(), 1e-6);
}

TEST_F(AudioTest, TheThemeDucksUnderAJingleAndComesBack) {
  app().transitionMainMenu(true);
  step();
  app().transitionMainMenu(false);
  app().transitionVictory(true);
  step();
  app().transitionVictory(false);
  EXPECT_TRUE(sideTracks()[0]->musicChannel().value->isPlaying());
  EXPECT_FLOAT_EQ(mainVolume(), 1);  // the fade's first step is in the next frame
  // Half a second is 30 frames, and one more allows for rounding in the sum of the steps.
  steps(31);                         // 0.5 s
  EXPECT_FLOAT_EQ(mainVolume(), 0.25f);
  EXPECT_FLOAT_EQ(mainSource().volume, 0.25f);
  // The clip's length in whole frames at 60 a second. The 62 added below are the 60 frames of the
  // one-second return plus two spare.
  const int jingleFrames = int(clip("win_jingle")->length() * 60);
  steps(jingleFrames + 62);
  EXPECT_FLOAT_EQ(mainVolume(), 1);
  EXPECT_FALSE(mainTrack().hasFadeVolume());
  EXPECT_TRUE(mainSource().isPlaying());
}

TEST_F(AudioTest, WithNoFadeInTimeTheThemeJumpsAtTheNextFadeStep) {
  editAudioSettings(R"({"fadeInTime": 0})");
  playSide(clip("fail_jingle"));
  step();
  // The first step only turns the request into a fade, and the volume moves in the step after it.
  // Even a fade of no duration therefore takes effect one frame late.
  EXPECT_FLOAT_EQ(mainVolume(), 1);
  EXPECT_TRUE(mainTrack().hasFadeVolume());
  step();
  EXPECT_FLOAT_EQ(mainVolume(), 0.25f);
  EXPECT_FALSE(mainTrack().hasFadeVolume());
}

TEST_F(AudioTest, ATwoSecondFadeAtSixtyFramesMovesA120thEachFrameAndLandsOnTarget) {
  editAudioSettings(R"({"fadeInTime": 2, "fadeInVolume": 0})");
  playSide(clip("main_theme"));  // long enough not to end during the fade
  step();
  // The volume has to go from 1 to 0 in 2 s, or 120 frames, so each step is -1/120. After 119
  // steps 1/120 is left, which is what the check below expects.
  EXPECT_NEAR(mainTrack().fadeVolume().step, -1.0f / 120.0f, 1e-7);
  steps(119);
  EXPECT_TRUE(mainTrack().hasFadeVolume());
  EXPECT_NEAR(mainVolume(), 1.0f / 120.0f, 1e-5);
  int more = 0;
  // The bound of five ends the loop if the fade never finishes, so the test fails and does not
  // hang.
  while (mainTrack().hasFadeVolume() && more < 5) {
    step();
    ++more;
  }
  EXPECT_LE(more, 2);  // the 120th step, or the next when rounding leaves a hair
  // Compared exactly, not nearly: the last step has to set the target itself and neither stop just
  // short of 0 nor go below it.
  EXPECT_EQ(mainVolume(), 0.0f);
  EXPECT_EQ(mainSource().volume, 0.0f);
}

TEST_F(AudioTest, WithTheClockStoppedADuckEndsAtOnceAComebackWaitsAndNoJingleRunsOut) {
  // With a time scale of 0 the game time passed in each frame is 0, and the fades and the
  // countdown both use game time.
  engine::Time::setTimeScale(0);
  playSide(clip("fail_jingle"));
  step();
  step();
  EXPECT_FLOAT_EQ(mainVolume(), 0.25f);  // downwards: over at the first step
  const float left = sideTracks()[0]->clipLength().value;
  // The first argument is the duration and the second the target volume. The request further down
  // has a duration of 0, so it jumps straight to 1.
  mainTrack().ReplaceRequestFadeVolume(1, 1);
  steps(120);
  EXPECT_FLOAT_EQ(mainVolume(), 0.25f);  // upwards: a step of 0 makes no progress
  EXPECT_TRUE(mainTrack().hasFadeVolume());
  EXPECT_FLOAT_EQ(sideTracks()[0]->clipLength().value, left);
  engine::Time::setTimeScale(1);
  mainTrack().ReplaceRequestFadeVolume(0, 1);  // a new request replaces the stuck one
  step();
  step();
  EXPECT_FLOAT_EQ(mainVolume(), 1);
}

TEST_F(AudioTest, AtTimeScaleTwoPointTwoAJingleRunsOutInItsLengthOverTwoPointTwo) {
  engine::Time::setTimeScale(2.2f);
  Clip win = clip("win_jingle");
  playSide(win);
  step();
  // The countdown runs in game time, so at 2.2 times the speed a clip of 2.2 s would be over after
  // one real second, or 60 frames. The jingle must still be counting one frame before that point
  // and be finished one frame after it.
  const double real = win->length() / 2.2;
  const int frames = int(real * 60);
  steps(frames - 1);
  EXPECT_TRUE(sideTracks()[0]->hasClipLength());
  steps(2);
  EXPECT_FALSE(sideTracks()[0]->hasClipLength());
  // When the countdown ends the theme is asked to come back. Either the request or the fade made
  // from it may be present at this point, so both are accepted.
  EXPECT_TRUE(mainTrack().hasFadeVolume() || mainTrack().hasRequestFadeVolume());
}

TEST_F(AudioTest, AVictoryAndADefeatInOneFrameDuckOnceWithoutAnError) {
  app().transitionVictory(true);
  app().transitionDefeat(true);
  // Both jingles ask for the theme to be ducked in the same run, so the second request must not
  // fail on finding the first one there. Each jingle still takes its own channel, which moves the
  // index from 1 to 3.
  EXPECT_NO_THROW(step());
  EXPECT_EQ(listener().sideMusicChannelIndex().value, 3);
  EXPECT_TRUE(mainTrack().hasFadeVolume());
  EXPECT_FALSE(mainTrack().hasRequestFadeVolume());
}

TEST_F(AudioTest, AJingleEndingInTheFrameAnotherStartsKeepsTheThemeDucked) {
  editAudioSettings(R"({"fadeInTime": 0})");
  playSide(clip("win_jingle"));
  step();
  // One millisecond is less than a frame of about 16.7 ms, so this jingle runs out in the very
  // next step, the one that also starts the other.
  sideTracks()[0]->ReplaceClipLength(0.001f);
  playSide(clip("fail_jingle"));
  EXPECT_NO_THROW(step());  // the comeback and the new duck in one frame: the duck wins
  step();
  // Had the return won, the volume would be at or on its way to 1. With no fade-in time, one
  // further step is enough for the duck to reach 0.25.
  EXPECT_FLOAT_EQ(mainVolume(), 0.25f);
}

}  // namespace
}  // namespace game
