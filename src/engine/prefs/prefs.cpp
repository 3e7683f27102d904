/*
 * Stores string preferences by key, in a plain map or in an SQLite file. The SQLite store first
 * locks its data folder, then either opens the database or, when folder or file cannot be written,
 * copies the rows into a memory store that takes over for the object's lifetime. Reads and writes
 * therefore test memory_ before they touch the database. Three prepared statements are kept open
 * and reused, and a small guard resets them after each use. A damaged file is renamed and replaced
 * by a fresh one, while other failures surface as exceptions.
 */
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/log.h"

namespace engine {

// Applies the writes one by one in order, so the last one for a key wins. There is no transaction
// here: if one throws, those before it stay.
void PreferenceStore::writeAll(const std::vector<PreferenceWrite>& writes) {
  for (const PreferenceWrite& write : writes) {
    if (write.value)
      setString(write.key, *write.value);
    else
      deleteKey(write.key);
  }
}

// ---- memory ------------------------------------------------------------------

std::string MemoryPreferenceStore::getString(std::string_view key) {
  auto it = values_.find(key);
  // A missing key and a stored empty string both read as "". hasKey tells them apart.
  return it == values_.end() ? std::string() : it->second;
}
void MemoryPreferenceStore::setString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}
bool MemoryPreferenceStore::hasKey(std::string_view key) {
  return values_.contains(key);
}
void MemoryPreferenceStore::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}
void MemoryPreferenceStore::deleteAll() {
  values_.clear();
}
std::vector<std::string> MemoryPreferenceStore::keys() {
  std::vector<std::string> out;
  for (auto& [key, value] : values_) out.push_back(key);
  return out;
}

// ---- sqlite ------------------------------------------------------------------

namespace {

// Borrows one of the store's prepared statements for a single use. It does not finalize it; it
// only makes it ready for the next caller, also when an exception leaves the scope.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement() {
    // A SELECT left on its row would keep its read transaction open, and SQLite refuses to bind to
    // a statement that has been stepped but not reset.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // The length is passed because a string_view need not end in a zero byte. SQLITE_TRANSIENT makes
  // SQLite take its own copy, so the text may go away after the call.
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

namespace {

// The file is not a database, or its pages are damaged: set it aside and start afresh.
// Other failures (a read-only file, a full disk) leave the file as it is.
class DamagedStore : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool isDamage(int code) {
  // The low byte holds the primary result code, with extra detail above it. SQLITE_CORRUPT_VTAB is
  // 267, and 267 & 0xff is 11, which is SQLITE_CORRUPT.
  code &= 0xff;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Renames the store and its WAL files to the first free "prefs.sqlite.broken-N"; never
// deletes. Returns the new path of the store file.
std::filesystem::path setAside(const std::filesystem::path& store) {
  std::error_code ec;
  std::filesystem::path aside;
  for (int n = 1;; ++n) {
    aside = store;
    aside += ".broken-" + std::to_string(n);
    if (!std::filesystem::exists(aside, ec)) break;
  }
  // The log files move with the store, because a log left behind would sit beside the fresh store
  // under the name SQLite looks for. The suffix goes last, as in ".broken-1-wal", so the moved
  // files still belong together.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::path from = store, to = aside;
    from += suffix;
    to += suffix;
    if (!std::filesystem::exists(from, ec)) continue;
    std::filesystem::rename(from, to, ec);
    if (ec)
      throw std::runtime_error("preference store: '" + store.string() +
                               "' is damaged and cannot be moved to '" + to.string() +
                               "': " + ec.message());
  }
  return aside;
}

}  // namespace

namespace {

// Why the store cannot be written, or "", short enough for a notice's line. (The system's own
// answer: root writes anything but a read-only mount, so access() asks the kernel rather than the
// permission bits.)
std::string unwritableReason(const std::filesystem::path& folder,
                             const std::filesystem::path& file) {
  // The folder matters even when the file is writable, since SQLite creates its journal or log
  // files next to the store.
  if (::access(folder.c_str(), W_OK) != 0)
    return "read-only folder: progress will not be kept ('" + folder.string() + "')";
  std::error_code ec;
  // A file that does not exist yet is no obstacle, as a writable folder lets SQLite create it.
  if (std::filesystem::exists(file, ec) && ::access(file.c_str(), W_OK) != 0)
    return "read-only file: progress will not be kept ('" + file.string() + "')";
  return {};
}

// "file:" URI of a path, for SQLite's URI parameters.
std::string fileUri(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (char c : path.string()) {
    // In a URI '?' starts the parameters, '#' the fragment and '%' an escape. A folder called
    // "a?b" becomes "a%3Fb", and the buffer holds those three characters plus the ending zero.
    if (c == '?' || c == '#' || c == '%') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri;
}

// Every row of the store at `uri`, opened for reading only.
std::vector<std::pair<std::string, std::string>> readRows(const std::string& uri) {
  sqlite3* db = nullptr;
  std::vector<std::pair<std::string, std::string>> rows;
  int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr);
  // The first pass enters with SQLITE_OK from the prepare, later ones with SQLITE_ROW. If opening
  // or preparing failed, the loop is skipped and rc still holds that error.
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) break;
    auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    rows.emplace_back(key ? key : "", value ? value : "");
  }
  // The message is copied before the handle it belongs to is closed. SQLite usually supplies a
  // handle even when opening fails, and it has to be closed as well.
  std::string message = db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  // Only SQLITE_DONE means the table was read to its end. Rows gathered before an error are
  // dropped with the exception.
  if (rc != SQLITE_DONE) throw std::runtime_error(message);
  return rows;
}

}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const std::filesystem::path& dataDirectory)
    : path_(dataDirectory / kFileName) {
  std::error_code ec;
  std::filesystem::create_directories(dataDirectory, ec);
  if (ec) {
    throw std::runtime_error("preference store: cannot create the data directory '" +
                             dataDirectory.string() + "': " + ec.message());
  }
  // The lock comes before the file is read, opened or moved aside, so that this is not done under
  // another game that holds the folder.
  lockFolder(dataDirectory);
  try {
    if (std::string reason = unwritableReason(dataDirectory, path_); !reason.empty()) {
      // From here on memory_ is set and db_ stays null, which is why the public methods must check
      // memory_ first.
      readIntoMemory(reason);
      return;
    }
    try {
      open();
    } catch (const DamagedStore& damage) {
      // The connection must be gone before the file is renamed. open has already closed it on
      // failure, and closing again does no harm.
      close();
      std::filesystem::path aside = setAside(path_);
      Log::instance().error("preference store: '" + path_.string() + "' is damaged (" +
                            damage.what() + "); it was moved to '" + aside.string() +
                            "' and a fresh store was started");
      // Tried only once more. If the fresh store fails too, the outer handler cleans up and the
      // exception goes to the caller.
      open();
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the connection and the
    // lock are released here.
    close();
    if (lockFd_ >= 0) ::close(lockFd_);
    throw;
  }
}

void SqlitePreferenceStore::lockFolder(const std::filesystem::path& dataDirectory) {
#ifndef __EMSCRIPTEN__
  // The folder itself is locked, so that a read-only folder needs no lock file. The lock
  // belongs to the open file: the system drops it when the process ends, however it ends.
  lockFd_ = ::open(dataDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lockFd_ < 0)
    throw std::runtime_error("preference store: cannot open the data folder '" +
                             dataDirectory.string() + "': " + std::strerror(errno));
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
  // process to end.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may change errno.
    const int error = errno;
    ::close(lockFd_);
    // Marks the descriptor as closed, otherwise the constructor's handler would close the same
    // number again.
    lockFd_ = -1;
    if (error == EWOULDBLOCK)
      throw FolderInUse("the data folder '" + dataDirectory.string() +
                        "' is in use: another game holds it");
    throw std::runtime_error("preference store: cannot lock the data folder '" +
                             dataDirectory.string() + "': " + std::strerror(error));
  }
#else
  (void)dataDirectory;
#endif
}

// Fills a memory store with what can be read and keeps the reason. Later changes reach only that
// store and end with this object. A missing file means an empty start.
void SqlitePreferenceStore::readIntoMemory(const std::string& reason) {
  memory_ = std::make_unique<MemoryPreferenceStore>();
  notKept_ = reason;
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;
  std::vector<std::pair<std::string, std::string>> rows;
  try {
    rows = readRows(fileUri(path_));
  } catch (const std::exception&) {
    // A write-ahead log needs its shared-memory file, which a read-only folder may not
    // have and cannot get; the file as it stands is then read without it.
    try {
      // immutable=1 tells SQLite that the file will not change, so it does without locks and
      // ignores a write-ahead log. Changes that are still only in the log are not seen.
      rows = readRows(fileUri(path_) + "?immutable=1");
    } catch (const std::exception& error) {
      // Both attempts failed, so rows is still empty and the store starts with no keys.
      Log::instance().error("preference store: '" + path_.string() + "' cannot be read (" +
                            error.what() + "); the game starts without it");
    }
  }
  for (auto& [key, value] : rows) memory_->setString(key, value);
}

void SqlitePreferenceStore::open() {
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // Copied before close, which frees the handle that owns the text.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    close();
    if (isDamage(rc)) throw DamagedStore(message);
    throw std::runtime_error("preference store: cannot open '" + path_.string() + "': " + message);
  }
  // Waits up to 2000 ms for a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(db_, 2000);
  // SQLite reads the file only when it first needs it, so a file that is no database can pass
  // sqlite3_open_v2 and fail at one of these statements. exec and checkIntegrity turn that into
  // DamagedStore.
  try {
#ifdef __EMSCRIPTEN__
    // The browser's file system has no shared memory for a write-ahead log.
    exec("PRAGMA journal_mode=DELETE");
#else
    exec("PRAGMA journal_mode=WAL");
#endif
    exec("PRAGMA synchronous=FULL");
    checkIntegrity();
    exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    // Preparing compiles against the schema, so the table has to exist by now.
    select_ = prepare("SELECT value FROM prefs WHERE key = ?1");
    upsert_ = prepare(
        "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    delete_ = prepare("DELETE FROM prefs WHERE key = ?1");
  } catch (...) {
    close();
    throw;
  }
}

// quick_check gives a single row "ok" for a sound file, and otherwise rows that describe problems.
// The first row is enough to decide.
void SqlitePreferenceStore::checkIntegrity() {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
      if (auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) verdict = text;
  }
  std::string message = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  if (rc == SQLITE_ROW && verdict == "ok") return;
  // A row other than "ok" or a damage code lets the constructor set the file aside. An error such
  // as a busy database says nothing about the contents, so it must not lead to a rename.
  if (rc == SQLITE_ROW || isDamage(rc)) throw DamagedStore(rc == SQLITE_ROW ? verdict : message);
  throw std::runtime_error("preference store '" + path_.string() + "': quick_check: " + message);
}

// Statements go first, because sqlite3_close refuses to close a connection that still has some.
// Null pointers are accepted by these calls, and the members are nulled afterwards, so closing a
// half-opened or closed store works.
void SqlitePreferenceStore::close() {
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
  sqlite3_close(db_);
  select_ = upsert_ = delete_ = nullptr;
  db_ = nullptr;
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  // The database is closed while the folder is still locked, so the next holder does not meet an
  // open connection.
  close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

// Reads the connection's latest error, so call it right after the failing call, before another one
// replaces the message.
void SqlitePreferenceStore::fail(std::string_view what) {
  throw std::runtime_error("preference store '" + path_.string() + "': " + std::string(what) +
                           ": " + sqlite3_errmsg(db_));
}

void SqlitePreferenceStore::exec(const char* sql) {
  char* error = nullptr;
  if (int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    // SQLite allocates this text for the caller, so it is freed once copied and before either
    // throw.
    sqlite3_free(error);
    if (isDamage(rc)) throw DamagedStore(message);
    throw std::runtime_error("preference store '" + path_.string() + "': " + sql + ": " + message);
  }
}

// The caller owns the result. close finalizes the three stored statements, and keys finalizes its
// own.
sqlite3_stmt* SqlitePreferenceStore::prepare(const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) fail(sql);
  return stmt;
}

std::string SqlitePreferenceStore::getString(std::string_view key) {
  if (memory_) return memory_->getString(key);
  Statement stmt(select_);
  bindText(stmt.get(), 1, key);
  int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    // Asked for after the text, since the size refers to the form the column was last converted
    // to. Using it keeps zero bytes inside a value, and the string is built before the guard
    // resets the statement.
    int size = sqlite3_column_bytes(stmt.get(), 0);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
  }
  if (rc != SQLITE_DONE) fail("read");
  return {};
}

bool SqlitePreferenceStore::hasKey(std::string_view key) {
  if (memory_) return memory_->hasKey(key);
  Statement stmt(select_);
  bindText(stmt.get(), 1, key);
  int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail("read");
  // Only the presence of a row counts, so a key stored with an empty value is reported as present.
  return rc == SQLITE_ROW;
}

// A single statement outside BEGIN is its own transaction; with synchronous=FULL the
// commit is on disk when step returns.
void SqlitePreferenceStore::setString(std::string_view key, std::string_view value) {
  if (memory_) {
    memory_->setString(key, value);
    return;
  }
  Statement stmt(upsert_);
  bindText(stmt.get(), 1, key);
  bindText(stmt.get(), 2, value);
  if (sqlite3_step(stmt.get()) != SQLITE_DONE) fail("write");
  persist();
}

void SqlitePreferenceStore::deleteKey(std::string_view key) {
  if (memory_) {
    memory_->deleteKey(key);
    return;
  }
  Statement stmt(delete_);
  bindText(stmt.get(), 1, key);
  // Deleting a key that is not there also ends in SQLITE_DONE, so it is not an error.
  if (sqlite3_step(stmt.get()) != SQLITE_DONE) fail("delete");
  persist();
}

void SqlitePreferenceStore::deleteAll() {
  if (memory_) {
    memory_->deleteAll();
    return;
  }
  exec("DELETE FROM prefs");
  persist();
}

// Applies the whole list or none of it: a failure in the third write also undoes the first two.
// Later writes to a key still win over earlier ones.
void SqlitePreferenceStore::writeAll(const std::vector<PreferenceWrite>& writes) {
  if (memory_) {
    memory_->writeAll(writes);
    return;
  }
  if (writes.empty()) return;
  // IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway
  // through the list.
  exec("BEGIN IMMEDIATE");
  try {
    for (const PreferenceWrite& write : writes) {
      // The guard lives for one pass, so the shared statement is reset before the next write binds
      // to it and before COMMIT.
      Statement stmt(write.value ? upsert_ : delete_);
      bindText(stmt.get(), 1, write.key);
      if (write.value) bindText(stmt.get(), 2, *write.value);
      if (sqlite3_step(stmt.get()) != SQLITE_DONE) fail(write.value ? "write" : "delete");
    }
    exec("COMMIT");
  } catch (...) {
    // Called directly, because exec would throw if the rollback failed and hide the error that led
    // here.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // Reached only after a successful commit, so a rolled-back batch is not copied out.
  persist();
}

void SqlitePreferenceStore::persist() {
#ifdef __EMSCRIPTEN__
  // In the browser the file lives in memory; the page copies it to IndexedDB.
  EM_ASM({
    if (Module.panrollPersist) Module.panrollPersist();
  });
#endif
}

std::vector<std::string> SqlitePreferenceStore::keys() {
  if (memory_) return memory_->keys();
  // Used rarely enough to be prepared per call. Sorting in the query makes the order independent
  // of when keys were written.
  sqlite3_stmt* stmt = prepare("SELECT key FROM prefs ORDER BY key");
  std::vector<std::string> out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  return out;
}

std::filesystem::path defaultDataDirectory() {
  // A variable that is set but empty counts as unset. With only HOME=/home/me the folder lies
  // under /home/me/.local/share, and with neither variable under the current directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "panroll";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "panroll";
  }
  return std::filesystem::current_path() / "panroll-data";
}

}  // namespace engine
