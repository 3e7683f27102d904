#pragma once
// The engine log: one sink with three severities. Lines keep their colour tags;
// subscribers (the console, the JSON log file, the terminal printer) see every message.
#include <cstdio>
#include <functional>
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

  static Log& instance();

  void write(Severity severity, std::string_view text);
  void info(std::string_view text) { write(Severity::Info, text); }
  void warning(std::string_view text) { write(Severity::Warning, text); }
  void error(std::string_view text) { write(Severity::Error, text); }

  SubscriptionId subscribe(Subscriber subscriber);
  void unsubscribe(SubscriptionId id);

 private:
  struct Entry {
    SubscriptionId id;
    Subscriber subscriber;
  };
  std::vector<Entry> subscribers_;
  SubscriptionId nextId_ = 1;
};

// Turns "<color=#RRGGBB>…</color>" and named-colour tags ("<color=orange>") into ANSI
// colours (ansi true), or returns the text unchanged (ansi false).
std::string renderColorTags(std::string_view text, bool ansi);

// Prints every log message to a stream; colours only when that stream is a terminal.
class TerminalPrinter {
 public:
  explicit TerminalPrinter(std::FILE* out = stdout);
  TerminalPrinter(std::FILE* out, bool ansi);
  ~TerminalPrinter();
  TerminalPrinter(const TerminalPrinter&) = delete;
  TerminalPrinter& operator=(const TerminalPrinter&) = delete;

 private:
  std::FILE* out_;
  bool ansi_;
  Log::SubscriptionId id_;
};

}  // namespace engine
