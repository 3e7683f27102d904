#pragma once
// Lines given with --exec, run through the game's console once start-up has finished (or
// at --exec-at FRAME), and every line the console writes printed on stdout: colour tags as
// ANSI colours on a terminal, stripped otherwise. In the browser the console's own lines are
// printed also without --exec lines, so that the page's console shows them.
#include <cstdint>
#include <string>
#include <vector>

namespace game {
class ConsoleBackend;
}

namespace app {

class ConsoleExec {
 public:
  // The frame before which the lines run by default: the first frame runs the start-up.
  static constexpr int64_t kDefaultFrame = 2;

  // Call once the game scene is loaded. The console's copies of log lines are never printed:
  // the log prints itself (on stdout unless --quiet, errors on stderr always). `echo`: print
  // the console's own lines even with no `lines`.
  ConsoleExec(std::vector<std::string> lines, int64_t frame, bool echo = false);
  ~ConsoleExec();
  ConsoleExec(const ConsoleExec&) = delete;
  ConsoleExec& operator=(const ConsoleExec&) = delete;

  // Before running frame `frame` (1 is the first).
  void beforeFrame(int64_t frame);
  bool done() const { return done_; }
  // Lines that failed (reported as errors of the log).
  int failed() const { return failed_; }

 private:
  void follow(game::ConsoleBackend& backend);

  std::vector<std::string> lines_;
  int64_t frame_;
  bool ansi_;
  bool done_ = false;
  bool printing_ = false;
  game::ConsoleBackend* followed_ = nullptr;
  int subscription_ = 0;
  int failed_ = 0;
};

}  // namespace app
