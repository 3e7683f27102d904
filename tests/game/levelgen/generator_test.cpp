// The level generator: the same level for the same seed, and every level of every
// difficulty laid out by the rules of the shipped ones (docs/levels.md).
#include "game/levelgen/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/json_parse.h"
#include "engine/resources.h"

namespace {

using game::generateLevel;
using Json = nlohmann::ordered_json;

engine::Resources& assets() {
  static engine::Resources resources{PANROLL_ASSETS_DIR};
  return resources;
}

const Json& worldOf(const Json& level) {
  for (const Json& kid : level.at("children"))
    if (kid.value("name", "") == "World") return kid;
  throw std::runtime_error("no World");
}

double x(const Json& piece) {
  return piece.at("position")[0].get<double>();
}
double y(const Json& piece) {
  return piece.at("position")[1].get<double>();
}
bool is(const Json& piece, const char* prefab) {
  return piece.value("prefab", "") == prefab;
}
bool costsBalls(const Json& piece) {
  return is(piece, "prefabs/block.json") || is(piece, "prefabs/removal_zone.json") ||
         is(piece, "prefabs/wall.json") || is(piece, "prefabs/pan_obstacle.json");
}
bool isGate(const Json& piece) {
  return is(piece, "prefabs/gate_multiply.json") || is(piece, "prefabs/gate_add.json");
}

TEST(LevelGenerator, TheSameSeedGivesTheSameLevelAndAnotherSeedAnother) {
  const auto a = generateLevel(assets(), 7, 12, "A");
  const auto b = generateLevel(assets(), 7, 12, "A");
  const auto c = generateLevel(assets(), 8, 12, "A");
  EXPECT_EQ(a.document, b.document);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_NE(a.document, c.document);
  // The level file reads back as the same document.
  EXPECT_EQ(engine::parseJson<Json>(game::levelFileText(a.document)), a.document);
}

TEST(LevelGenerator, RefusesADifficultyOffTheCurve) {
  for (int difficulty : {0, 21, -3})
    EXPECT_THROW(generateLevel(assets(), 1, difficulty, "X"), std::invalid_argument) << difficulty;
}

// Only the places of the shipped pipe levels make pipe levels, and over a few seeds they
// make both kinds.
TEST(LevelGenerator, PipeLevelsComeFromThePipePlacesOfTheCurve) {
  const std::set<int> pipePlaces{6, 9, 12, 15, 18};
  for (int difficulty = 1; difficulty <= 20; ++difficulty) {
    std::set<std::string> kinds;
    for (uint32_t seed = 1; seed <= 8; ++seed)
      kinds.insert(generateLevel(assets(), seed, difficulty, "K").kind);
    const std::set<std::string> expected = pipePlaces.count(difficulty)
                                               ? std::set<std::string>{"pipe", "simple"}
                                               : std::set<std::string>{"simple"};
    EXPECT_EQ(kinds, expected) << difficulty;
  }
}

struct Rules : ::testing::TestWithParam<int> {};

// Every difficulty over several seeds: the layout rules the validation cannot see.
TEST_P(Rules, EveryLevelKeepsTheLayoutRules) {
  const int difficulty = GetParam();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto made = generateLevel(assets(), seed, difficulty, "Rules");
    const Json& level = made.document;
    EXPECT_EQ(level.at("name"), "Rules");
    const Json& field = level.at("components")[0];
    ASSERT_EQ(field.at("type"), "Playfield");
    const double bottom = field.at("bottom").get<double>(), top = field.at("top").get<double>();
    EXPECT_EQ(level.at("components")[1].at("curvePlace"), difficulty);
    const bool pipe = made.kind == "pipe";

    std::map<double, std::vector<const Json*>> rows;  // the first pan's rows, by x
    double finish = 0;
    for (const Json& piece : worldOf(level).at("children")) {
      if (is(piece, "prefabs/finish.json")) finish = x(piece);
      if (!piece.contains("prefab") || !piece.contains("position")) continue;
      if (costsBalls(piece) || isGate(piece)) {
        // Nothing that costs a ball within 95 of the start; every piece on the playfield.
        EXPECT_GE(x(piece), 95) << piece.dump();
        EXPECT_GE(y(piece), bottom) << piece.dump();
        EXPECT_LE(y(piece), top) << piece.dump();
      }
      // Gates and walls on the lanes' heights, so that a person can read them.
      if (isGate(piece)) {
        EXPECT_NEAR(std::fmod(y(piece) - 1 + 400, 4.0), 0, 1e-9) << piece.dump();
      }
      if (is(piece, "prefabs/wall.json")) {
        EXPECT_NEAR(std::fmod(y(piece) - 1.1 + 400, 4.0), 0, 1e-9) << piece.dump();
      }
      if ((isGate(piece) || costsBalls(piece)) && (!pipe || x(piece) < 330))
        rows[x(piece)].push_back(&piece);
    }
    const double length = finish;
    EXPECT_GE(length, 600);
    ASSERT_FALSE(rows.empty());
    // Rows far enough apart for the pan to change lanes (about 25 units a lane).
    double last = -1e9;
    for (const auto& [rowX, pieces] : rows) {
      EXPECT_GE(rowX - last, 35) << "row at " << rowX;
      last = rowX;
    }
    // The first row asks for no move: its gate is in the pan's lane, and nothing there
    // costs a ball.
    const auto& first = rows.begin()->second;
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [](const Json* p) { return isGate(*p) && y(*p) == 1; }));
    for (const Json* p : first) EXPECT_FALSE(costsBalls(*p)) << p->dump();
    // From Level 3 on the idle pan, which stays in lane 0, meets blocks in rows 2 and 5.
    if (difficulty >= 3) {
      auto row = rows.begin();
      for (int i = 0; i < 5 && row != rows.end(); ++i, ++row) {
        if (i != 1 && i != 4) continue;
        EXPECT_TRUE(
            std::any_of(row->second.begin(), row->second.end(),
                        [](const Json* p) { return is(*p, "prefabs/block.json") && y(*p) == 1; }))
            << "row " << i + 1 << " at " << row->first;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Difficulties, Rules, ::testing::Range(1, 21));

}  // namespace
