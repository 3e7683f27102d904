#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "engine/prefs/prefs.h"

namespace {

struct SqlitePrefsTest : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("panroll-prefs-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::remove_all(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SqlitePrefsTest, ValuesSurviveReopeningAndMissingKeysReadEmpty) {
  {
    engine::SqlitePreferenceStore store(dir);
    EXPECT_EQ(store.getString("playerData"), "");
    store.setString("playerData", "{\"a\":1}");
    store.setString("playerData", "{\"a\":2}");  // one row per key
    store.setString("Ключ", "значение");
  }
  engine::SqlitePreferenceStore store(dir);
  EXPECT_EQ(store.getString("playerData"), "{\"a\":2}");
  EXPECT_EQ(store.getString("Ключ"), "значение");
  EXPECT_EQ(store.keys().size(), 2u);
  store.deleteAll();
  EXPECT_EQ(store.getString("playerData"), "");
  EXPECT_FALSE(store.hasKey("Ключ"));
}

TEST_F(SqlitePrefsTest, TheFileHasTheDocumentedTableAndWal) {
  { engine::SqlitePreferenceStore(dir).setString("k", "v"); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "k");
  sqlite3_finalize(stmt);
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(SqlitePrefsTest, AnUnopenableFileIsAClearError) {
  std::filesystem::create_directories(dir / "prefs.sqlite");  // a folder where the file goes
  try {
    engine::SqlitePreferenceStore store(dir);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("prefs.sqlite"), std::string::npos) << error.what();
  }
}

}  // namespace
