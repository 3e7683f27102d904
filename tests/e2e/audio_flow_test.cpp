// The music of a whole game headless: the theme on the main menu, ducked under the win and
// fail jingles and back afterwards, through one audio listener.
#include "e2e_fixture.h"
#include "engine/audio/audio.h"
#include "engine/scene.h"
#include "game/level/shared_state.h"

namespace {

using e2e::Game;
using e2e::withAutopilot;

// Looks up the music entities through the game's audio context on each call instead of keeping
// them, so it can be made before the first frame. It holds a reference to the game and must not
// outlive it.
struct Music {
  Game& g;
  // The main track is the one entity that carries both the channel and the main-track mark. The
  // lookup asks for a single entity, so the tests rely on there being just one.
  game::AudioEntity& mainTrack() {
    return *g.contexts()
                .audio
                .getGroup(game::AudioMatcher::AllOf(
                    {game::AudioMatcher::MusicChannel(), game::AudioMatcher::MainTrackMusic()}))
                .getSingleEntity();
  }
  engine::AudioSource& theme() { return *mainTrack().musicChannel().value; }
  float volume() { return mainTrack().volume().value; }
  // There may be several side tracks, so one playing source among them is enough. The jingles are
  // heard on these, apart from the theme's own channel.
  bool sidePlaying() {
    for (auto* e : g.contexts()
                       .audio
                       .getGroup(game::AudioMatcher::AllOf({game::AudioMatcher::MusicChannel(),
                                                            game::AudioMatcher::SideTrackMusic()}))
                       .getEntities())
      if (e->musicChannel().value->isPlaying()) return true;
    return false;
  }
};

TEST(AudioFlow, TheThemePlaysOnTheMainMenuThroughTheOnlyListener) {
  Game g;
  g.frames(2);
  auto& scene = g.session->runtime().scene();
  EXPECT_EQ(scene.findObjectsOfType<engine::AudioListener>(true).size(), 1u);
  EXPECT_EQ(scene.find("Music"), nullptr);
  Music music{g};
  EXPECT_TRUE(music.theme().isPlaying());
  EXPECT_EQ(music.theme().clip.path, "sounds/main_theme.wav");
  EXPECT_TRUE(music.theme().loop);
}

TEST(AudioFlow, TheThemeDucksUnderTheWinJingleAndComesBack) {
  Game g(withAutopilot());
  Music music{g};
  g.until([&] { return !g.results.empty(); }, 60 * 60, "the end of level 1");
  ASSERT_EQ(g.results[0].outcome, game::LevelOutcome::Victory);
  EXPECT_TRUE(music.sidePlaying());
  // The duck is awaited before the comeback: at full volume the second wait would be met at once
  // and prove nothing. The comeback compares with exactly 1.0, so the fade has to end on the full
  // value and not just near it.
  g.until([&] { return music.volume() < 0.3f; }, 60, "the duck");
  g.until([&] { return music.volume() == 1.0f; }, 600, "the comeback");
  EXPECT_TRUE(music.theme().isPlaying());
}

TEST(AudioFlow, TheThemeStaysDuckedUnderTheFailJingleUntilTheRetry) {
  Game g(withAutopilot());
  Music music{g};
  g.until(
      [&] { return g.showing<game::UiGameScreen>() && game::levelPlay().worldMove.isStartMoving; },
      60 * 60, "play");
  // An empty score loses the level within a few frames, which starts the fail jingle without
  // waiting for a real defeat.
  game::levelPlay().scoreCounter.score = 0;
  g.until([&] { return !g.results.empty(); }, 10, "the defeat");
  g.until([&] { return music.volume() < 0.3f; }, 10, "the duck");
  // The autopilot taps retry; the reload restarts the clock and the jingle runs out.
  g.until([&] { return music.volume() == 1.0f; }, 900, "the comeback");
  // Ducking only lowers the volume, so the theme's source must still be playing after the retry.
  EXPECT_TRUE(music.theme().isPlaying());
}

}  // namespace
