#pragma once
// The engine log: one sink with three severities. Lines keep their colour tags;
// subscribers (the JSON log file, the terminal printer) see every message. A runtime has a
// log of its own for its subscribers (the console): they see what is written while that
// runtime is current, on its thread, and nothing of another runtime's.
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Severity { Info, Warning, Error };

const char* severityName(Severity severity);  // "info", "warning", "error"

struct LogMessage {
  Severity severity;
  std::string text;
};

class Log {
 public:
  using Subscriber = std::function<void(const LogMessage&)>;
  using SubscriptionId = int;

  // The process's sink. Safe to write to from any thread.
  static Log& instance();
  // The current runtime's own log (null when no runtime is current): messages written to
  // instance() on the runtime's thread reach its subscribers too.
  static Log* ofCurrentRuntime();

  void write(Severity severity, std::string_view text);
  void info(std::string_view text) { write(Severity::Info, text); }
  void warning(std::string_view text) { write(Severity::Warning, text); }
  void error(std::string_view text) { write(Severity::Error, text); }

  SubscriptionId subscribe(Subscriber subscriber);
  void unsubscribe(SubscriptionId id);

  // A runtime's log that keeps to itself: what is written while its runtime is current
  // reaches its own subscribers only, not the process's (games checked on a worker thread
  // beside the one the player sees). Set before the runtime plays.
  void keepToItself(bool value) { keptToItself_ = value; }

 private:
  struct Entry {
    SubscriptionId id;
    Subscriber subscriber;
  };
  void deliver(const LogMessage& message);

  std::mutex mutex_;  // guards the subscriber list
  std::vector<Entry> subscribers_;
  SubscriptionId nextId_ = 1;
  bool keptToItself_ = false;
};

// Errors that recur every frame or step (a script that throws in its update) are logged
// the first time; the repeats are counted, and flush() logs each such text once more with
// its count.
class RepeatedErrors {
 public:
  void error(const std::string& text);
  void flush();

 private:
  static constexpr size_t kMaxTracked = 1000;  // beyond that, texts are logged as they come
  std::map<std::string, int> repeats_;
  std::vector<std::string> order_;
};

// Turns "<color=#RRGGBB>…</color>" and named-colour tags ("<color=orange>") into ANSI
// colours (ansi true), or strips them (ansi false: a pipe or a file gets plain text). A tag
// naming no colour it knows stays as written either way.
std::string renderColorTags(std::string_view text, bool ansi);

// Prints log messages to a stream; colours only when that stream is a terminal, plain text
// without the tags otherwise. A game run
// prints errors to stderr and the rest to stdout.
class TerminalPrinter {
 public:
  enum class Which { All, ErrorsOnly, AllButErrors };
  explicit TerminalPrinter(std::FILE* out = stdout, Which which = Which::All);
  TerminalPrinter(std::FILE* out, bool ansi, Which which = Which::All);
  ~TerminalPrinter();
  TerminalPrinter(const TerminalPrinter&) = delete;
  TerminalPrinter& operator=(const TerminalPrinter&) = delete;

 private:
  std::FILE* out_;
  bool ansi_;
  Log::SubscriptionId id_;
};

}  // namespace engine
