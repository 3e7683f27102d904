// Every piece prefab loads, builds and shows what it is set up to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/components.h"
#include "level_fixture.h"
#include "param_name.h"

namespace {

struct PrefabsTest : ::testing::Test, leveltest::LevelFixture {};

// Collects the .json files lying directly in the two folders, as paths relative to the assets
// directory, which is the form spawn() takes. A new prefab there is tested without being listed.
// The result is sorted because directory_iterator gives no fixed order, and the test order should
// not vary between machines.
std::vector<std::string> allPrefabs() {
  std::vector<std::string> paths;
  for (const char* dir : {"prefabs", "prefabs/effects"})
    for (auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(PANROLL_ASSETS_DIR) / dir))
      if (entry.path().extension() == ".json")
        paths.push_back(std::string(dir) + "/" + entry.path().filename().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

class EveryPrefab : public PrefabsTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryPrefab, BuildsAndRuns) {
  EXPECT_NO_THROW(spawn(GetParam()));
  EXPECT_NO_THROW(frames(3));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique. Cutting after the first slash keeps the subfolder, so "prefabs/effects/x.json" becomes
// "effects_x_json" and cannot clash with "x_json" from the folder above.
INSTANTIATE_TEST_SUITE_P(Prefabs, EveryPrefab, ::testing::ValuesIn(allPrefabs()),
                         [](const ::testing::TestParamInfo<std::string>& prefab) {
                           std::string name = prefab.param.substr(prefab.param.find('/') + 1);
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

struct LabelCase {
  const char* name;
  const char* prefab;
  const char* label;
  const char* text;
};

class PieceLabels : public PrefabsTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(PieceLabels, ShowTheirCountsFromTheFirstFrame) {
  engine::GameObject& piece = spawn(GetParam().prefab);
  frames(1);
  // The lookup follows a path of child names, so the wall's "Counter/Label" is reached through its
  // Counter child, while the gates have the label directly below the root.
  auto* label =
      piece.transform().find(GetParam().label)->gameObject().getComponent<engine::TextLabel>();
  EXPECT_EQ(label->text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Prefabs, PieceLabels,
    ::testing::Values(LabelCase{"MultiplyGate", "prefabs/gate_multiply.json", "Label", "x3"},
                      LabelCase{"AddGate", "prefabs/gate_add.json", "Label", "+10"},
                      LabelCase{"Wall", "prefabs/wall.json", "Counter/Label", "-5"}),
    testnames::ByName());

}  // namespace
