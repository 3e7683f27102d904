/*
 * Carries each log message from its writer to the subscribers, and turns colour tags into terminal
 * colours. A write to the process's log may also reach the current runtime's log, and each log
 * calls its own subscribers, outside its lock. TerminalPrinter is such a subscriber: it filters by
 * severity, renders the tags and prints until it is destroyed. RepeatedErrors sits in front of the
 * log and holds back texts already seen, so its counts appear only once flush() is called.
 */
#include "engine/log.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace engine {

const char* severityName(Severity severity) {
  switch (severity) {
    case Severity::Info:
      return "info";
    case Severity::Warning:
      return "warning";
    case Severity::Error:
      return "error";
  }
  return "info";
}

Log& Log::instance() {
  static Log log;
  return log;
}

// Only a write to the process's log looks for a runtime's log. A write made directly on a
// runtime's log finds `local` null and reaches that log's own subscribers alone.
void Log::write(Severity severity, std::string_view text) {
  const LogMessage message{severity, std::string(text)};
  Log* local = this == &instance() ? ofCurrentRuntime() : nullptr;
  if (!local || !local->keptToItself_) deliver(message);
  if (local) local->deliver(message);
}

void Log::deliver(const LogMessage& message) {
  // Copy so that a subscriber may unsubscribe (or subscribe, or log) while being called.
  std::vector<Entry> subscribers;
  {
    // The lock ends with this block. The mutex is not recursive, so a subscriber that logs or
    // unsubscribes would block on it if it were still held during the calls.
    std::lock_guard lock(mutex_);
    if (subscribers_.empty()) return;
    subscribers = subscribers_;
  }
  for (auto& entry : subscribers) entry.subscriber(message);
}

Log::SubscriptionId Log::subscribe(Subscriber subscriber) {
  std::lock_guard lock(mutex_);
  // Ids count up from 1 and are not reused, so an old id cannot remove a later subscriber.
  SubscriptionId id = nextId_++;
  subscribers_.push_back({id, std::move(subscriber)});
  return id;
}

void Log::unsubscribe(SubscriptionId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(subscribers_, [id](const Entry& entry) { return entry.id == id; });
}

namespace {

// Reads six digits in pairs: "FF8000" gives 15*16+15 = 255, 8*16+0 = 128 and 0. Characters after
// the sixth are ignored, and on failure r, g and b are left unset.
bool parseHexColor(std::string_view hex, int& r, int& g, int& b) {
  if (hex.size() < 6) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = digit(hex[i]);
    if (v[i] < 0) return false;
  }
  r = v[0] * 16 + v[1];
  g = v[2] * 16 + v[3];
  b = v[4] * 16 + v[5];
  return true;
}

// The colour names rich-text tags may use instead of "#RRGGBB".
bool parseNamedColor(std::string_view name, int& r, int& g, int& b) {
  struct Named {
    std::string_view name;
    int r, g, b;
  };
  static constexpr Named kNames[] = {
      {"aqua", 0, 255, 255},        {"black", 0, 0, 0},      {"blue", 0, 0, 255},
      {"brown", 165, 42, 42},       {"cyan", 0, 255, 255},   {"darkblue", 0, 0, 160},
      {"fuchsia", 255, 0, 255},     {"green", 0, 128, 0},    {"grey", 128, 128, 128},
      {"lightblue", 173, 216, 230}, {"lime", 0, 255, 0},     {"magenta", 255, 0, 255},
      {"maroon", 128, 0, 0},        {"navy", 0, 0, 128},     {"olive", 128, 128, 0},
      {"orange", 255, 165, 0},      {"purple", 128, 0, 128}, {"red", 255, 0, 0},
      {"silver", 192, 192, 192},    {"teal", 0, 128, 128},   {"white", 255, 255, 255},
      {"yellow", 255, 255, 0}};
  for (const Named& n : kNames) {
    if (n.name != name) continue;
    r = n.r;
    g = n.g;
    b = n.b;
    return true;
  }
  return false;
}

}  // namespace

std::string renderColorTags(std::string_view text, bool ansi) {
  constexpr std::string_view open = "<color=";
  constexpr std::string_view close = "</color>";
  std::string out;
  out.reserve(text.size() + 16);
  size_t i = 0;
  while (i < text.size()) {
    // compare() clamps at the end of the text, so a tail shorter than the tag simply does not
    // match.
    if (text.compare(i, open.size(), open) == 0) {
      size_t end = text.find('>', i);
      int r, g, b;
      std::string_view value = end == std::string_view::npos
                                   ? std::string_view()
                                   : text.substr(i + open.size(), end - i - open.size());
      bool known = value.starts_with('#') ? parseHexColor(value.substr(1), r, g, b)
                                          : parseNamedColor(value, r, g, b);
      if (end != std::string_view::npos && known) {
        if (ansi)
          out += "\x1b[38;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" +
                 std::to_string(b) + "m";
        // For "<color=red>" at i = 0, `end` is 10, the value is the 3 characters from 7, and
        // reading goes on at 11. An unknown colour skips this, and its '<' is copied below like
        // any other character.
        i = end + 1;
        continue;
      }
    }
    // Closing tags are taken out even when their opening tag stayed as written. The reset ends all
    // colouring: an outer colour does not resume after an inner tag closes.
    if (text.compare(i, close.size(), close) == 0) {
      if (ansi) out += "\x1b[0m";
      i += close.size();
      continue;
    }
    out += text[i++];
  }
  return out;
}

void RepeatedErrors::error(const std::string& text) {
  auto it = repeats_.find(text);
  if (it != repeats_.end()) {
    ++it->second;
    return;
  }
  // A text is stored with 0 because its first occurrence is logged right away. Once the table is
  // full, new texts are logged each time and not counted.
  if (repeats_.size() < kMaxTracked) {
    repeats_.emplace(text, 0);
    order_.push_back(text);
  }
  Log::instance().error(text);
}

void RepeatedErrors::flush() {
  // Follows `order_`, since the map would sort by text. An error reported 4 times was logged once
  // and now appears with "(repeated 3 more times)". Clearing both containers makes its next
  // occurrence count as a first one.
  for (const std::string& text : order_) {
    int repeats = repeats_[text];
    if (repeats > 0)
      Log::instance().error(text + " (repeated " + std::to_string(repeats) + " more time" +
                            (repeats == 1 ? "" : "s") + ")");
  }
  repeats_.clear();
  order_.clear();
}

// NO_COLOR turns colours off by being set at all, whatever its value.
TerminalPrinter::TerminalPrinter(std::FILE* out, Which which)
    : TerminalPrinter(out, isatty(fileno(out)) == 1 && std::getenv("NO_COLOR") == nullptr, which) {}

TerminalPrinter::TerminalPrinter(std::FILE* out, bool ansi, Which which) : out_(out), ansi_(ansi) {
  // The callback holds `this`, so the printer must stay at its address and unsubscribe before it
  // goes.
  id_ = Log::instance().subscribe([this, which](const LogMessage& message) {
    const bool error = message.severity == Severity::Error;
    if ((which == Which::ErrorsOnly && !error) || (which == Which::AllButErrors && error)) return;
    std::string line = renderColorTags(message.text, ansi_);
    if (message.severity != Severity::Info) {
      line = std::string(message.severity == Severity::Error ? "error: " : "warning: ") + line;
    }
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    // Flushed per message, so a line does not wait in the buffer when the stream is a pipe or a
    // file.
    std::fflush(out_);
  });
}

TerminalPrinter::~TerminalPrinter() {
  Log::instance().unsubscribe(id_);
}

}  // namespace engine
