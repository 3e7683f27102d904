// The game's console commands in a headless game over the shipped assets: each goes through
// the requests the game's own systems use.
#include <gtest/gtest.h>

#include "e2e/e2e_fixture.h"
#include "engine/time.h"
#include "game/console/console.h"
#include "game/level/ball.h"
#include "game/level/shared_state.h"

namespace {

// A game that collects what the console writes. The constructor runs one frame before it
// subscribes, as the console is looked up through its instance, and the handler captures this
// object, so it must stay where it was built.
struct ConsoleGame : e2e::Game {
  std::vector<std::string> lines;
  ConsoleGame() {
    frames(1);  // start-up
    game::Console::instance()->backend()->OnWriteLine +=
        [this](const std::string& line) { lines.push_back(line); };
  }
  // Exceptions thrown by a command pass through to the caller, which is how the tests see a
  // refused argument.
  void exec(const std::string& line) { game::Console::ExecuteLine(line); }
  // Searches every line written since the constructor, by substring. Lines are not cleared between
  // commands, so a text from an earlier command also counts.
  bool wrote(const std::string& text) const {
    for (auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(ConsoleCommands, MoneyAddPaysThroughTheRewardRequestAndIsSaved) {
  ConsoleGame g;
  const int before = g.player().playerMoney().value;
  g.exec("money.add 500");
  // The command only makes a request; the frames let the game's systems pay it and save the
  // player's record.
  g.frames(2);
  EXPECT_EQ(g.player().playerMoney().value, before + 500);
  EXPECT_NE(engine::Prefs::GetString("playerData")
                .find("PlayerMoneyComponent\":" + std::to_string(before + 500)),
            std::string::npos);
  EXPECT_TRUE(g.contexts().game.getGroup(game::GameMatcher::MoneyReward()).count() <= 1)
      << "the spent request entities are gone";
  // Money that would go below nothing, or past an int, is refused and nothing is paid.
  EXPECT_THROW(g.exec("money.add -100000"), std::out_of_range);
  // This is the largest 32-bit int. The player already holds the 500 just paid, so the sum would
  // overflow.
  EXPECT_THROW(g.exec("money.add 2147483647"), std::out_of_range);
  g.frames(2);
  EXPECT_EQ(g.player().playerMoney().value, before + 500);
}

TEST(ConsoleCommands, LevelLoadAndRestartGoThroughTheLevelRequests) {
  ConsoleGame g;
  // The argument is the zero-based index, the same number that levelIndex reports: 2 is the third
  // level.
  g.exec("level.load 2");
  g.frames(2);
  EXPECT_EQ(g.level().levelIndex().value, 2);
  EXPECT_THROW(g.exec("level.load 99"), std::out_of_range);
  EXPECT_THROW(g.exec("level.load -1"), std::out_of_range);
  g.exec("level.restart");
  // A restart must keep the index, so the third level is still loaded after it.
  g.frames(2);
  EXPECT_EQ(g.level().levelIndex().value, 2);
  EXPECT_FALSE(g.levelName().empty());
}

TEST(ConsoleCommands, TimeScaleAndBallsAdd) {
  ConsoleGame g;
  g.exec("time.scale 1.5");
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.5f);
  for (const char* bad : {"time.scale -1", "time.scale nan", "time.scale 1000"})
    EXPECT_THROW(g.exec(bad), std::out_of_range) << bad;
  // The three refused values, one negative, one not a number and one too large, must leave the
  // earlier 1.5 in force.
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.5f);

  // Both the counter and the balls in the scene are noted, since the two must grow together: a
  // counter without balls, or balls without the counter, would put the score out of step with the
  // level. No frame runs between the command and the checks, so the change is immediate.
  const int score = game::levelPlay().scoreCounter.score;
  const size_t balls = g.session->runtime().scene().findObjectsOfType<game::Sphere>().size();
  g.exec("balls.add 5");
  EXPECT_EQ(game::levelPlay().scoreCounter.score, score + 5);
  EXPECT_EQ(g.session->runtime().scene().findObjectsOfType<game::Sphere>().size(), balls + 5);
  EXPECT_THROW(g.exec("balls.add 0"), std::out_of_range);
}

TEST(ConsoleCommands, PrefsListAndClear) {
  ConsoleGame g;
  g.frames(2);  // the new player's record is written
  g.exec("prefs.list");
  EXPECT_TRUE(g.wrote("playerData = {"));
  // Checked straight after the command, before another frame could write the record again.
  g.exec("prefs.clear");
  EXPECT_FALSE(engine::Prefs::HasKey("playerData"));
}

TEST(ConsoleCommands, EveryGameCommandIsListedWithItsDescription) {
  ConsoleGame g;
  g.exec("console.list");
  for (const char* name : {"level.load - ", "level.restart - ", "money.add - ", "time.scale - ",
                           "balls.add - ", "prefs.list - ", "prefs.clear - "})
    EXPECT_TRUE(g.wrote(name)) << name;
  // Pins the whole format of a listed command: name, dash, then the coloured argument and its
  // description.
  EXPECT_TRUE(g.wrote("money.add - <color=#7F8794><n>: pays n money"));
}

TEST(ConsoleCommands, TheConsoleIsFoundAgainAfterASceneReload) {
  ConsoleGame g;
  game::Console* first = game::Console::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gui(), nullptr);  // headless: the backend only
  // Reloading the scene replaces its objects, so the instance is asked for again afterwards and
  // the first pointer is not used any more.
  g.session->runtime().requestSceneLoad(0);
  g.frames(2);
  game::Console* second = game::Console::instance();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->backend(), nullptr);
  game::Console::ExecuteLine("console.list");  // reaches the new backend
  // The history's last entry shows that the static call reached the backend found after the
  // reload.
  EXPECT_EQ(second->backend()->commandHistory().back(), "console.list");
}

}  // namespace

namespace {

// An item counts as owned only when it has the sold component and its value is true; the component
// alone is not enough.
int ownedSimpleItems(e2e::Game& g) {
  int owned = 0;
  for (auto* item : g.contexts().game.getGroup(game::GameMatcher::StoreSimpleItem()).getEntities())
    if (item->hasStoreItemSold() && item->storeItemSold().value) ++owned;
  return owned;
}

TEST(ConsoleCommands, AdsRewardTapsTheStoresAdButtonAndRefusesUnknownRewards) {
  ConsoleGame g;
  const int before = g.player().playerMoney().value;
  g.exec("ads.reward store");
  g.frames(3);
  EXPECT_GT(g.player().playerMoney().value, before);  // the placeholder ad pays at once
  EXPECT_THROW(g.exec("ads.reward jackpot"), std::invalid_argument);
}

TEST(ConsoleCommands, StoreUnlockBuysARandomSimpleItemAsTheStoresButtonDoes) {
  ConsoleGame g;
  const int before = ownedSimpleItems(g);
  // Read before the purchase, so the check below uses the price that was in force when the item
  // was bought.
  const int price = g.contexts().game.storeSimpleCatalogEntity()->storeCatalogPrice().value;
  g.exec("store.unlock");  // no money yet: nothing is bought
  g.frames(2);
  EXPECT_EQ(ownedSimpleItems(g), before);
  g.exec("money.add 500");
  g.exec("store.unlock");
  g.frames(2);
  // Holds because the new player starts with no money: 500 is paid in and one price is taken out.
  EXPECT_EQ(g.player().playerMoney().value, 500 - price);
  EXPECT_EQ(ownedSimpleItems(g), before + 1);
  int selected = 0;
  for (auto* item : g.contexts().game.getGroup(game::GameMatcher::StoreSimpleItem()).getEntities())
    if (item->hasStoreItemSelected() && item->storeItemSelected().value) {
      // Exactly one item may be selected across the catalogue. Its record, saved under the item's
      // own key, must say so as well, so that the choice is kept in the prefs and not just in
      // memory.
      ++selected;
      EXPECT_NE(
          engine::Prefs::GetString(item->dataKey().value).find("StoreItemSelectedComponent\":true"),
          std::string::npos);
    }
  EXPECT_EQ(selected, 1);
}

}  // namespace
