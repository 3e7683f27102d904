// Records: the one field declaration that components, config sections, the project settings
// and materials share, and the AssetError it reports through.
#include <gtest/gtest.h>

#include "engine/json_asset.h"
#include "engine/runtime.h"
#include "support.h"

namespace {

using engine::Json;

// Under kOnlyDeclaredFields a missing field keeps its default, but an unknown one is an error. A
// field's limits also shape the message for a bad value: count must lie from 1 to 9, share above
// 0, and seconds takes its range from uint32_t.
struct Limits {
  int count = 1;
  float share = 0.5f;
  std::uint32_t seconds = 10;
  ENGINE_RECORD(Limits, engine::kOnlyDeclaredFields, ENGINE_FIELD(count).range(1, 9),
                ENGINE_FIELD(share).positive(), ENGINE_FIELD(seconds));
};

// kEveryFieldRequired turns a missing field into an error unless it is marked optional(). A Limits
// inside the list still follows its own policy, so {} is valid there.
struct Entry {
  std::string name;
  std::vector<Limits> limits;
  // Read from the key a/b, which cannot be a C++ name and whose slash must be escaped in a JSON
  // pointer.
  std::string key_;
  ENGINE_RECORD(Entry, engine::kEveryFieldRequired, ENGINE_FIELD(name).nonEmpty(),
                ENGINE_FIELD(limits), ENGINE_FIELD_AS(key_, "a/b").optional());
};

// Returns an empty string when the record is accepted, so a case that should have failed shows up
// as a mismatch with its message.
std::string errorOf(const std::string& json) {
  Entry entry;
  try {
    engine::readJsonRecord(entry, Json::parse(json), "data/entry.json");
  } catch (const engine::AssetError& e) {
    return e.what();
  }
  return "";
}

TEST(Records, ReadDeclaredFieldsAndKeepDefaultsOfOptionalOnes) {
  Entry entry;
  engine::readJsonRecord(
      entry, Json::parse(R"({"name": "n", "limits": [{}, {"count": 3.0, "seconds": 7}]})"),
      "data/entry.json");
  EXPECT_EQ(entry.name, "n");
  ASSERT_EQ(entry.limits.size(), 2u);
  EXPECT_EQ(entry.limits[0].count, 1);
  // The input says 3.0, which an int field accepts because the value is whole.
  EXPECT_EQ(entry.limits[1].count, 3);
  EXPECT_EQ(entry.limits[1].seconds, 7u);
  // Writing includes share, which the input left at its default.
  EXPECT_EQ(engine::writeRecord(entry.limits[1]),
            Json::parse(R"({"count": 3, "share": 0.5, "seconds": 7})"));
}

// The path is a JSON pointer: list positions count from 0, so the second limit is /limits/1, and a
// slash in a key is written ~1, which turns a/b into /a~1b. An error about the root itself has no
// pointer.
TEST(Records, ErrorsNameTheFileThePointerAndTheField) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"limits": []})", "data/entry.json: /name: missing"},
      {R"({"name": "", "limits": []})",
       R"(data/entry.json: /name: expected a value that is not empty, got the string "")"},
      {R"({"name": "n", "limits": [{}, {"count": 0}]})",
       "data/entry.json: /limits/1/count: expected a whole number from 1 to 9, got the number 0"},
      {R"({"name": "n", "limits": [{"share": 0}]})",
       "data/entry.json: /limits/0/share: expected a number above 0, got the number 0"},
      {R"({"name": "n", "limits": [{"seconds": -1}]})",
       "data/entry.json: /limits/0/seconds: expected a whole number from 0 to 4294967295, got "
       "the number -1"},
      {R"({"name": "n", "limits": [{"cuont": 2}]})",
       "data/entry.json: /limits/0/cuont: unknown field (known: count, share, seconds)"},
      {R"({"name": "n", "limits": [], "a/b": 1})",
       "data/entry.json: /a~1b: expected a string, got the number 1"},
      {R"("entry")", R"(data/entry.json: expected an object, got the string "entry")"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.json), c.message) << c.json;
  try {
    Entry entry;
    // The same kind of error taken apart: what() joins the enclosing object and the field, while
    // objectPath() and field() keep them separate.
    engine::readJsonRecord(entry, Json::parse(R"({"name": "n", "limits": [{"count": 10}]})"),
                           "data/entry.json");
    FAIL();
  } catch (const engine::AssetError& e) {
    EXPECT_EQ(e.file(), "data/entry.json");
    EXPECT_EQ(e.objectPath(), "/limits/0");
    EXPECT_EQ(e.field(), "count");
  }
}

TEST(ProjectSettingsFile, IsReadThroughTheSameFieldsAndNamesTheField) {
  enginetest::TempAssets assets;
  engine::Resources resources(assets.root());
  assets.write("project.json",
               R"({"scenes": ["scenes/a.json"], "time": {"fixedDeltaTime": 0.01}, "audio": {}})");
  engine::ProjectSettings settings = engine::ProjectSettings::load(resources);
  EXPECT_EQ(settings.scenes, std::vector<std::string>{"scenes/a.json"});
  EXPECT_FLOAT_EQ(settings.time.fixedDeltaTime, 0.01f);
  // The file sets fixedDeltaTime alone, so its neighbour must keep the default.
  EXPECT_FLOAT_EQ(settings.time.maximumDeltaTime, engine::TimeSettings{}.maximumDeltaTime);
  EXPECT_TRUE(settings.section("audio").is_object());
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"time": {"fixedDeltaTime": 0}})",
       "project.json: /time/fixedDeltaTime: expected a number above 0, got the number 0"},
      {R"({"time": {"maximumDeltaTime": "slow"}})",
       R"(project.json: /time/maximumDeltaTime: expected a number, got the string "slow")"},
      {R"({"scenes": ["scenes/a.json", 2]})",
       "project.json: /scenes/1: expected a string, got the number 2"},
      {R"([1])", "project.json: expected an object, got an array of 1"},
  };
  for (const Case& c : cases) {
    // The cases share one Resources and one path, so the cache is emptied first; otherwise load
    // could be handed the earlier content.
    resources.clearCache();
    assets.write("project.json", c.json);
    try {
      engine::ProjectSettings::load(resources);
      ADD_FAILURE() << c.json;
    } catch (const engine::AssetError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
