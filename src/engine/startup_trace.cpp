#include "engine/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#ifdef __linux__
#include <unistd.h>
#endif

namespace engine::startup {
namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point origin = Clock::now();  // static initialisation
bool on = false;
double last = 0;

double sinceOrigin() {
  return std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
}

// How long the process ran before static initialisation (loading and linking its
// libraries), from its start time in /proc; negative where that cannot be read.
double loadingMilliseconds() {
#ifdef __linux__
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');  // the command name may hold spaces
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long startTicks = 0;
  if (!(fields >> startTicks)) return -1;
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  double bootMs = double(boot.tv_sec) * 1e3 + double(boot.tv_nsec) / 1e6;
  double startMs = double(startTicks) * 1e3 / double(sysconf(_SC_CLK_TCK));
  return bootMs - startMs - sinceOrigin();
#else
  return -1;
#endif
}

}  // namespace

void enable() {
  if (on) return;
  on = true;
  double loading = loadingMilliseconds();
  if (loading >= 0)
    std::fprintf(stderr, "startup: libraries loaded in about %.0f ms (to 10 ms)\n", loading);
  mark("tracing on");
}

bool enabled() {
  return on;
}

void mark(std::string_view what) {
  if (!on) return;
  double t = sinceOrigin();
  std::fprintf(stderr, "startup: %7.1f ms (+%5.1f) %.*s\n", t, t - last, int(what.size()),
               what.data());
  last = t;
}

}  // namespace engine::startup
