#pragma once
// The preference store: a persistent key -> text map. Reading a missing key gives "".
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// One write of a batch: a value under a key, or (no value) the key removed.
struct PreferenceWrite {
  std::string key;
  std::optional<std::string> value;
};

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  // Every write of the batch, or none of them: a crash or a failure leaves no half.
  virtual void writeAll(const std::vector<PreferenceWrite>& writes);
  // Why nothing written is kept past this run ("" when it is): a store that could only be
  // read, and plays on in memory.
  virtual std::string notKeptReason() const { return {}; }
  virtual std::string getString(std::string_view key) = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual bool hasKey(std::string_view key) = 0;
  virtual void deleteKey(std::string_view key) = 0;
  virtual void deleteAll() = 0;
  virtual std::vector<std::string> keys() = 0;
};

// Keeps everything in memory; for tests and throw-away runs.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  std::string getString(std::string_view key) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<std::string> keys() override;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// The file "prefs.sqlite" in a data directory, one row per key in
// prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL). Every write (and every batch) is its own
// committed transaction (WAL, synchronous FULL), so a crash never leaves a half-written
// record. One game at a time: the folder is locked (flock, which the system drops when the
// holder dies) while the store is open. A folder or file that cannot be written is read
// into memory and the store plays on there (notKeptReason says so).
class SqlitePreferenceStore final : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite";

  // Opens (creating when needed) the store in `dataDirectory`. A damaged file (not a
  // database, or failing SQLite's quick check) is renamed to "prefs.sqlite.broken-N", never
  // deleted, an error says where it went, and a fresh store starts. Throws
  // std::runtime_error naming the file when it cannot be opened, and FolderInUse when
  // another game holds the folder.
  explicit SqlitePreferenceStore(const std::filesystem::path& dataDirectory);
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  std::string getString(std::string_view key) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<std::string> keys() override;
  void writeAll(const std::vector<PreferenceWrite>& writes) override;
  std::string notKeptReason() const override { return notKept_; }

  const std::filesystem::path& path() const { return path_; }

 private:
  void lockFolder(const std::filesystem::path& dataDirectory);
  // Reads what a store that cannot be written holds into memory_.
  void readIntoMemory(const std::string& reason);
  void open();
  void close();
  void checkIntegrity();
  void exec(const char* sql);
  // After every change: in the browser, hands the file to the page to keep (IndexedDB).
  static void persist();
  sqlite3_stmt* prepare(const char* sql);
  [[noreturn]] void fail(std::string_view what);

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  int lockFd_ = -1;
  std::unique_ptr<MemoryPreferenceStore> memory_;  // set when the store cannot be written
  std::string notKept_;
};

// Another game has the data folder open.
class FolderInUse : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// $XDG_DATA_HOME/panroll, or ~/.local/share/panroll.
std::filesystem::path defaultDataDirectory();

// The store of the current runtime (see Runtime::current; defined with it). Each runtime
// starts with its own store in memory unless RuntimeOptions::prefs gives one.
class Prefs {
 public:
  static PreferenceStore& store();
  // Replaces the current runtime's store (null: a fresh one in memory).
  static void install(std::shared_ptr<PreferenceStore> store);

  static std::string GetString(std::string_view key) { return store().getString(key); }
  static void SetString(std::string_view key, std::string_view value) {
    store().setString(key, value);
  }
  static bool HasKey(std::string_view key) { return store().hasKey(key); }
  static void DeleteAll() { store().deleteAll(); }
};

}  // namespace engine
