// Broken assets: the game must end with its error (headless) or show it, never crash,
// spin without a level, or log one error every step.
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "e2e/e2e_fixture.h"
#include "game/core/faults.h"

namespace {

// A copy of the shipped assets that a test may break.
struct AssetCopy {
  // The process id and the test's name keep copies apart when several test programs run at once.
  // An AssetCopy must be made inside a running test, because current_test_info() is null
  // elsewhere.
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("panroll-assets-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Whatever an earlier run left under the same name goes first: a recursive copy without an
  // overwrite option fails on files that already exist.
  AssetCopy() {
    std::filesystem::remove_all(root);
    std::filesystem::copy(PANROLL_ASSETS_DIR, root, std::filesystem::copy_options::recursive);
  }
  ~AssetCopy() { std::filesystem::remove_all(root); }
  // Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
  // the text is on disk before a game reads it.
  void write(const std::string& path, const std::string& text) {
    std::ofstream(root / path, std::ios::trunc) << text;
  }
  game::SessionOptions options() const {
    game::SessionOptions o;
    o.assetsRoot = root;
    return o;
  }
};

TEST(Faults, ABrokenRootIsAStartUpFaultNotACrash) {
  // The first root gives a number for levelStorage. The second has balanced brackets but nests
  // 100000 arrays, deep enough to exhaust the stack of a parser that recurses without a limit.
  const std::string broken[] = {
      R"({"type": "RootConfig", "levelStorage": 5})",
      R"({"type": "RootConfig", "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
  };
  for (const std::string& root : broken) {
    // Declared before the game, so the game is destroyed first and its asset folder is removed
    // after it.
    AssetCopy assets;
    assets.write("config/root.json", root);
    e2e::Game g(assets.options());
    g.frames(5);
    // Exactly one after five frames, and again for the second root, so faults must not carry over
    // from the game before.
    EXPECT_EQ(game::Faults::count(game::FaultKind::StartUp), 1);
    EXPECT_TRUE(game::Faults::stopsPlay());
    // rfind with position 0 can match only at the start, which makes this a starts-with check.
    EXPECT_EQ(game::Faults::noticeText().rfind("The game cannot start\n", 0), 0u);
  }
}

TEST(Faults, ABrokenLevelIsALevelFaultAndTheMainMenuIsOffered) {
  AssetCopy assets;
  assets.write("levels/level01.json", R"({"name": "Level01", "children": [)");
  e2e::Game g(assets.options());
  g.frames(5);
  EXPECT_EQ(game::Faults::count(game::FaultKind::Level), 1);
  ASSERT_TRUE(game::Faults::latest());
  EXPECT_NE(game::Faults::latest()->message.find("levels/level01.json"), std::string::npos)
      << game::Faults::latest()->message;
  EXPECT_TRUE(g.showing<game::UiMainMenuScreen>());
  // The notice is shown over the menu.
  engine::GameObject* panel = engine::Scene::current().find("Canvas/Notice/Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->activeSelf());
}

TEST(Faults, ARepeatedErrorIsLoggedOnceWithACount) {
  AssetCopy assets;
  // The level's camera switch without its stop point fails on every physics step.
  std::ifstream in(assets.root / "levels/level01.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The trailing comma and space belong to the match, so erasing it leaves the JSON around it well
  // formed.
  const std::string stopPoint = "\"stopPoint\": \"World/FinalStop\", ";
  auto at = text.find(stopPoint);
  ASSERT_NE(at, std::string::npos);
  text.erase(at, stopPoint.size());
  assets.write("levels/level01.json", text);
  game::SessionOptions o = assets.options();
  o.autopilot = true;
  std::vector<engine::LogMessage> errors;
  // Subscribed outside the game's block, so errors logged while it starts or is torn down are
  // collected too.
  auto id = engine::Log::instance().subscribe([&](const engine::LogMessage& m) {
    if (m.severity == engine::Severity::Error) errors.push_back(m);
  });
  {
    e2e::Game g(o);
    g.frames(600);
  }
  engine::Log::instance().unsubscribe(id);
  // The first failure is logged in full; the second message repeats its text and adds the count.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].text.find("stopPoint"), std::string::npos) << errors[0].text;
  EXPECT_EQ(errors[1].text.rfind(errors[0].text + " (repeated ", 0), 0u) << errors[1].text;
}

// Progress at the top of the range holds there through a win instead of overflowing.
TEST(Faults, CountersAtTheTopOfTheRangeSaturateOnAWin) {
  constexpr int kMax = std::numeric_limits<int>::max();
  auto store = std::make_shared<engine::MemoryPreferenceStore>();
  store->setString("playerData",
                   "{\"Core.Components.PlayerGameLevelComponent\":2147483647,"
                   "\"Core.Components.PlayerMoneyComponent\":2147483647,"
                   "\"Core.Components.PlayerTotalScoreComponent\":2147483647}");
  game::SessionOptions o;
  o.prefs = store;
  o.autopilot = true;
  e2e::Game g(o);
  // 60 * 60 * 5 is 18000 frames, five minutes at 60 frames a second.
  g.until([&] { return !g.results.empty(); }, 60 * 60 * 5, "the end of a level");
  ASSERT_EQ(g.results[0].outcome, game::LevelOutcome::Victory);
  g.frames(3);
  EXPECT_EQ(g.player().playerGameLevel().value, kMax);
  EXPECT_EQ(g.player().playerMoney().value, kMax);
  EXPECT_EQ(g.player().playerTotalScore().value, kMax);
  EXPECT_NE(store->getString("playerData").find("2147483647"), std::string::npos);
}

}  // namespace
