#include "app/console_exec.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/gui/rich_text.h"
#include "game/console/console.h"

namespace app {

namespace {
game::ConsoleBackend& consoleBackend() {
  game::Console* console = game::Console::instance();
  if (!console || !console->backend())
    throw std::runtime_error("--exec: the game scene has no console object");
  return *console->backend();
}
}  // namespace

ConsoleExec::ConsoleExec(std::vector<std::string> lines, int64_t frame, bool echo)
    : lines_(std::move(lines)),
      frame_(frame),
      ansi_(isatty(fileno(stdout)) == 1 && std::getenv("NO_COLOR") == nullptr) {
  done_ = lines_.empty();
  printing_ = !done_ || echo;
  if (printing_) follow(consoleBackend());
}

// The console of the scene in play: a scene loaded again (prefs.clear) brings a new one,
// maybe at the old one's address, so the handler itself is looked for.
void ConsoleExec::follow(game::ConsoleBackend& backend) {
  if (followed_ == &backend && backend.OnWriteLine.contains(subscription_)) return;
  followed_ = &backend;
  subscription_ = backend.OnWriteLine += [this, &backend](const std::string& line) {
    // The log has its own outputs (the terminal unless --quiet, stderr for errors).
    if (backend.writingLogLine()) return;
    const std::string text =
        ansi_ ? engine::gui::ansiColorMarkup(line) : engine::gui::stripColorMarkup(line);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
}

ConsoleExec::~ConsoleExec() {
  if (!subscription_) return;
  if (game::Console* console = game::Console::instance())
    if (console->backend() == followed_) followed_->OnWriteLine.remove(subscription_);
}

void ConsoleExec::beforeFrame(int64_t frame) {
  if (printing_)
    if (game::Console* console = game::Console::instance(); console && console->backend())
      follow(*console->backend());
  if (done_ || frame < frame_) return;
  done_ = true;
  game::ConsoleBackend& backend = consoleBackend();
  follow(backend);
  for (const std::string& line : lines_) {
    // A line that fails is reported as a console error line, and the next one runs.
    const int failedBefore = backend.failedLines();
    try {
      backend.ExecuteLine(line);
    } catch (const std::exception& error) {
      backend.ReportFailure(error.what());
    }
    if (backend.failedLines() != failedBefore) ++failed_;
  }
}

}  // namespace app
