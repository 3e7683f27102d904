/*
 * Runs the SQLite preference store against real folders on disk, checking what survives closing,
 * damage, a refused write and a second opener. Stores are mostly held in inner blocks or
 * temporaries, because a store keeps its folder to itself until it is destroyed and the next step
 * needs the folder free. Some tests reach behind the store, through SQLite directly or by
 * rewriting the file's bytes, then open a store again to see how it copes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/log.h"

#include "engine/prefs/prefs.h"

namespace {

// Gives each test a folder named after the process and the test, so test processes running side by
// side do not meet. It is cleared before the test too, in case a run that was cut short left one
// behind. The store creates the folder itself.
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
    // Text outside ASCII must come back unchanged, both as a key and as a value.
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
  // SQLite owns this text and frees it with the statement, so it is compared before the finalize.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "k");
  sqlite3_finalize(stmt);
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(SqlitePrefsTest, AnUnopenableFileIsAClearError) {
  // Unlike a damaged file, which is set aside, this must end in an exception that names the file.
  std::filesystem::create_directories(dir / "prefs.sqlite");  // a folder where the file goes
  try {
    engine::SqlitePreferenceStore store(dir);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("prefs.sqlite"), std::string::npos) << error.what();
  }
}

// A damaged store must not lock the player out: it is set aside, never deleted, and play
// starts afresh.
TEST_F(SqlitePrefsTest, ADamagedFileIsSetAsideAndAFreshStoreStarts) {
  auto file = dir / "prefs.sqlite";
  // Wiping the folder each time removes the copy set aside by the previous damage, so every pass
  // expects the suffix broken-1. The 40 values of 3000 bytes make the file long enough to cut or
  // garble, and the store closes on return, before the bytes are read.
  auto writeStore = [&] {
    std::filesystem::remove_all(dir);
    engine::SqlitePreferenceStore store(dir);
    for (int i = 0; i < 40; ++i) store.setString("key" + std::to_string(i), std::string(3000, 'v'));
  };
  auto bytesOf = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  auto writeBytes = [](const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  };
  struct Damage {
    const char* name;
    std::function<std::string(std::string)> apply;
  } damages[] = {
      {"not a database",
       [](const std::string&) { return std::string("hello, this is not SQLite"); }},
      {"truncated", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
      {"garbled pages",
       [](std::string b) {
         // The first 4146 bytes stay intact, SQLite's header among them, so the file still passes
         // for a database at first sight and the damage shows only further in.
         for (size_t i = 4096 + 50; i < b.size(); i += 4096)
           for (size_t j = 0; j < 300 && i + j < b.size(); ++j) b[i + j] = char(0x5a);
         return b;
       }},
  };
  for (const Damage& damage : damages) {
    writeStore();
    std::string damaged = damage.apply(bytesOf(file));
    writeBytes(file, damaged);
    std::vector<engine::LogMessage> log;
    // Subscribed before the store opens, so that a message logged during opening is caught.
    auto id =
        engine::Log::instance().subscribe([&](const engine::LogMessage& m) { log.push_back(m); });
    {
      engine::SqlitePreferenceStore store(dir);
      EXPECT_EQ(store.keys().size(), 0u) << damage.name;
      store.setString("playerData", "{}");
      EXPECT_EQ(store.getString("playerData"), "{}") << damage.name;
    }
    // The subscriber refers to this pass's log, so it must go before that vector does, and before
    // the ASSERT below can leave the test early.
    engine::Log::instance().unsubscribe(id);
    auto aside = dir / "prefs.sqlite.broken-1";
    EXPECT_EQ(bytesOf(aside), damaged) << damage.name << ": kept as it was";
    ASSERT_EQ(log.size(), 1u) << damage.name;
    EXPECT_EQ(log[0].severity, engine::Severity::Error);
    EXPECT_NE(log[0].text.find(aside.string()), std::string::npos) << log[0].text;
  }
  // A second damaged file does not overwrite the first one kept.
  writeBytes(file, "garbage again");
  { engine::SqlitePreferenceStore store(dir); }
  EXPECT_EQ(bytesOf(dir / "prefs.sqlite.broken-2"), "garbage again");
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.sqlite.broken-1"));
}

// A batch lands whole or not at all: here its last write is refused (by a trigger, as a
// full disk or a kill would stop it), and the first is not kept either.
TEST_F(SqlitePrefsTest, ABatchOfWritesLandsWholeOrNotAtAll) {
  {
    engine::SqlitePreferenceStore store(dir);
    store.setString("money", "100");
    store.setString("gone", "x");
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &db), SQLITE_OK);
  // The trigger is saved in the database, so it also acts on the store's own connection. ABORT
  // undoes only the failing statement and leaves the transaction's earlier writes in place, so
  // dropping those is up to writeAll.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'bad' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  engine::SqlitePreferenceStore store(dir);
  // An overwrite, a delete (nullopt) and a new key come before the refused write, so each kind of
  // change has to be undone.
  const std::vector<engine::PreferenceWrite> batch = {
      {"money", "70"}, {"gone", std::nullopt}, {"item", "{}"}, {"bad", "1"}};
  EXPECT_THROW(store.writeAll(batch), std::runtime_error);
  EXPECT_EQ(store.getString("money"), "100");
  EXPECT_EQ(store.getString("gone"), "x");
  EXPECT_FALSE(store.hasKey("item"));
  // The same store takes the batch without its bad entry, which shows that the failure left no
  // half-finished transaction in the way.
  store.writeAll({{"money", "70"}, {"gone", std::nullopt}, {"item", "{}"}});
  EXPECT_EQ(store.getString("money"), "70");
  EXPECT_FALSE(store.hasKey("gone"));
  EXPECT_EQ(store.getString("item"), "{}");
}

// One game per data folder: a second store on it is refused with the folder's name, and
// the folder is free again once the first closes.
TEST_F(SqlitePrefsTest, ASecondStoreOnTheSameFolderIsRefused) {
  {
    engine::SqlitePreferenceStore first(dir);
    try {
      engine::SqlitePreferenceStore second(dir);
      FAIL() << "a second store opened the folder";
    } catch (const engine::FolderInUse& error) {
      // Only FolderInUse is caught, so an exception of an unrelated type would fail the test.
      EXPECT_NE(std::string(error.what()).find(dir.string()), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("another game holds it"), std::string::npos);
    }
  }
  engine::SqlitePreferenceStore again(dir);
  EXPECT_EQ(again.notKeptReason(), "");
}

}  // namespace
