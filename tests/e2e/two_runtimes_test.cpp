// Two games in one process share nothing: played frame by frame in turn, or at once on two
// threads, each goes through the same states as when it has a process to itself.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/runtime.h"
#include "engine/time.h"
#include "game/autopilot/session.h"
#include "game/level/shared_state.h"

namespace {

constexpr int kFrames = 1500;  // start-up, the menu and most of the first level

// Unlike players, so that a value one game left in the other would show.
game::SessionOptions player(bool steers, uint32_t seed) {
  game::SessionOptions options;
  options.autopilot = true;
  options.player = steers ? game::PlayerKind::Casual : game::PlayerKind::Idle;
  options.seed = seed;
  return options;
}

// Entry i is the state after frame i + 1. Keeping every frame's hash, not the last alone, shows
// where two runs part.
std::vector<uint64_t> hashesAfterEachFrame(game::GameSession& session, int frames) {
  std::vector<uint64_t> hashes;
  for (int i = 0; i < frames; ++i) {
    session.step();
    hashes.push_back(session.runner().stateHash());
  }
  return hashes;
}

// The hashes of a game played in a child process of its own.
std::vector<uint64_t> inAProcessOfItsOwn(const game::SessionOptions& options) {
  int fds[2];
  if (::pipe(fds) != 0) ADD_FAILURE() << "pipe failed";
  // The child builds its session only after the fork, in its own copy of the process, so its game
  // reaches the parent only as bytes through the pipe.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    game::GameSession session(options);
    session.start();
    const std::vector<uint64_t> hashes = hashesAfterEachFrame(session, kFrames);
    const auto* bytes = reinterpret_cast<const char*>(hashes.data());
    size_t left = hashes.size() * sizeof(uint64_t);
    // A write may take only part of the 1500 * 8 = 12000 bytes, so the pointer and the remainder
    // advance until all are sent; an interrupted call is retried.
    while (left > 0) {
      const ssize_t n = ::write(fds[1], bytes, left);
      if (n < 0 && errno == EINTR) continue;
      // _exit leaves without running the exit handlers inherited from the test program, and the 1
      // fails the parent's status check.
      if (n <= 0) ::_exit(1);
      bytes += n;
      left -= size_t(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // Sized in advance to receive raw bytes; if the child dies early the tail stays zero and the
  // byte count check reports it.
  std::vector<uint64_t> hashes(kFrames);
  auto* bytes = reinterpret_cast<char*>(hashes.data());
  size_t got = 0;
  // Reading comes before waitpid, since a child blocked on a full pipe would never exit. End of
  // file can arrive only because the parent has closed its own write end.
  while (got < hashes.size() * sizeof(uint64_t)) {
    const ssize_t n = ::read(fds[0], bytes + got, hashes.size() * sizeof(uint64_t) - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child game failed";
  EXPECT_EQ(got, hashes.size() * sizeof(uint64_t));
  return hashes;
}

// Gives the index of the first unequal pair, or the shorter length if there is none: {1, 2, 3}
// against {1, 5, 3} gives 1. For runs of equal length, a.size() means they agree throughout.
size_t firstDifference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? a.size() : std::min(a.size(), b.size());
}

// The reference runs are made once, before the tests, and only read afterwards. Their players and
// seeds, steering with 7 and idle with 99, must match those in both tests, or the comparison means
// nothing.
class TwoRuntimes : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    steering_ = new std::vector<uint64_t>(inAProcessOfItsOwn(player(true, 7)));
    idle_ = new std::vector<uint64_t>(inAProcessOfItsOwn(player(false, 99)));
  }
  static void TearDownTestSuite() {
    delete steering_;
    delete idle_;
  }
  static inline std::vector<uint64_t>* steering_ = nullptr;
  static inline std::vector<uint64_t>* idle_ = nullptr;
};

TEST_F(TwoRuntimes, FrameByFrameInTurnEachGoesAsInAProcessOfItsOwn) {
  game::GameSession steering(player(true, 7));
  game::GameSession idle(player(false, 99));
  EXPECT_EQ(engine::Runtime::currentOrNull(), nullptr) << "making a runtime makes it current";
  steering.start();
  idle.start();
  std::vector<uint64_t> a, b;
  // The steps alternate on one thread, so whatever one game left in shared storage would be there
  // when the other's next frame begins.
  for (int i = 0; i < kFrames; ++i) {
    steering.step();
    a.push_back(steering.runner().stateHash());
    idle.step();
    b.push_back(idle.runner().stateHash());
  }
  EXPECT_EQ(firstDifference(a, *steering_), a.size()) << "the steered game went its own way";
  EXPECT_EQ(firstDifference(b, *idle_), b.size()) << "the idle game went its own way";
  // Each game's own values, read under its own runtime.
  {
    engine::RuntimeScope current(steering.runtime());
    EXPECT_EQ(engine::Time::frameCount(), kFrames);
    EXPECT_GT(game::levelPlay().scoreCounter.score, 1) << "the steered game collects balls";
  }
  EXPECT_EQ(engine::Runtime::currentOrNull(), nullptr);
}

TEST_F(TwoRuntimes, OnTwoThreadsAtOnceEachGoesAsInAProcessOfItsOwn) {
  std::vector<uint64_t> a, b;
  auto play = [](const game::SessionOptions& options, std::vector<uint64_t>& out) {
    game::GameSession session(options);
    session.start();
    out = hashesAfterEachFrame(session, kFrames);
  };
  // std::ref is needed because std::thread copies its arguments. Each thread fills a vector of its
  // own, read only after both joins.
  std::thread first(play, player(true, 7), std::ref(a));
  std::thread second(play, player(false, 99), std::ref(b));
  first.join();
  second.join();
  EXPECT_EQ(firstDifference(a, *steering_), a.size());
  EXPECT_EQ(firstDifference(b, *idle_), b.size());
}

TEST(RuntimeScope, MakesARuntimeCurrentAndRestoresTheOneBefore) {
  game::GameSession outer(player(false, 1));
  game::GameSession inner(player(false, 2));
  EXPECT_EQ(engine::Runtime::currentOrNull(), nullptr);
  {
    engine::RuntimeScope a(outer.runtime());
    EXPECT_EQ(&engine::Runtime::current(), &outer.runtime());
    {
      engine::RuntimeScope b(inner.runtime());
      EXPECT_EQ(&engine::Runtime::current(), &inner.runtime());
      outer.step();  // its frame runs under its own guard, and this one is back afterwards
      EXPECT_EQ(&engine::Runtime::current(), &inner.runtime());
      EXPECT_EQ(engine::Time::frameCount(), 0) << "the inner game has not run a frame";
    }
    EXPECT_EQ(&engine::Runtime::current(), &outer.runtime());
    EXPECT_EQ(engine::Time::frameCount(), 1);
  }
  EXPECT_EQ(engine::Runtime::currentOrNull(), nullptr);
  // With both scopes gone there is no runtime to answer for, and the static call throws instead of
  // using the last one.
  EXPECT_THROW(engine::Time::frameCount(), std::logic_error);
}

}  // namespace
