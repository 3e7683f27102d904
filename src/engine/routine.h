#pragma once
// Timed routines: work that waits in scaled game time. Two forms:
//
//   startRoutine(0.5f, [this] { isReadyToMultiply = true; });   // wait, then call
//
//   engine::Routine spawn(engine::Handle<Collider> ball) {        // a coroutine
//     co_await engine::WaitForSeconds{0.05f};
//     if (!ball) co_return;
//     ...
//   }
//   startRoutine(spawn(ball));
//
// A coroutine runs at once up to its first co_await. Waits end in the routine phase of the
// first frame whose game time has reached start + seconds (after every script's Update);
// a time scale of 0 holds them. A routine stops (its coroutine frame is destroyed) when
// its script is destroyed or its object is deactivated.
#if __has_include(<coroutine>)
#include <coroutine>
#else  // the browser toolchain's library still has them under experimental
#include <experimental/coroutine>
#endif
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "engine/handle.h"

namespace engine::coroutine {
#if __has_include(<coroutine>)
template <class Promise>
using handle = std::coroutine_handle<Promise>;
using std::suspend_always;
#else
template <class Promise>
using handle = std::experimental::coroutine_handle<Promise>;
using std::experimental::suspend_always;
#endif
}  // namespace engine::coroutine

namespace engine {

class Script;
class RoutineScheduler;

using RoutineId = uint64_t;

struct WaitForSeconds {
  float seconds;
};
// Resumes in the routine phase of the next frame.
struct WaitForNextFrame {};

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    RoutineId id = 0;
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(coroutine::handle<promise_type>::from_promise(*this));
    }
    coroutine::suspend_always initial_suspend() noexcept { return {}; }
    coroutine::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    auto await_transform(WaitForSeconds wait);
    auto await_transform(WaitForNextFrame wait);
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, nullptr);
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  coroutine::handle<promise_type> release() { return std::exchange(handle_, nullptr); }

 private:
  explicit Routine(coroutine::handle<promise_type> h) : handle_(h) {}
  coroutine::handle<promise_type> handle_;
};

// Owned by the runtime; scripts reach it through Script::startRoutine.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineId start(Script& owner, float seconds, std::function<void()> then);
  RoutineId start(Script& owner, Routine routine);
  // A routine that belongs to no script (delayed destruction); it always runs.
  RoutineId startDetached(float seconds, std::function<void()> then);
  void stop(RoutineId id);
  void stopAll(const Script& owner);
  void stopEverything();
  // Runs every routine that is due at game time `now`; errors are logged and end only the
  // routine that raised them.
  void runDue(double now);
  size_t activeCount() const;

  // For the awaiters.
  void scheduleWake(RoutineId id, double wakeTime);

 private:
  struct Entry {
    RoutineId id;
    Handle<Script> owner;
    double wakeTime;
    std::function<void()> callback;
    coroutine::handle<Routine::promise_type> coroutine;
    bool detached = false;
    bool finished = false;
    bool resuming = false;
  };
  // The entry with this id, finished or not: both lists hold their entries in rising ids
  // (ids are handed out in order and only ever appended), so a lookup is a binary search,
  // which a gate spawning hundreds of routines in one frame needs.
  Entry* entryOf(RoutineId id);
  Entry* findEntry(RoutineId id);  // the same, only while it runs
  RoutineId add(Entry entry);
  void finish(Entry& e);
  void resume(Entry& e);
  void reportError(const Entry& e, const std::exception_ptr& error);

  std::vector<Entry> entries_;
  std::vector<Entry> started_;  // started while runDue is iterating
  bool running_ = false;
  RoutineId nextId_ = 1;
};

double routineClock();  // the game time waits are measured in (Time::time())

inline auto Routine::promise_type::await_transform(WaitForSeconds wait) {
  struct Awaiter {
    promise_type* promise;
    double wakeTime;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coroutine::handle<promise_type>) const {
      promise->scheduler->scheduleWake(promise->id, wakeTime);
    }
    void await_resume() const noexcept {}
  };
  return Awaiter{this, routineClock() + static_cast<double>(wait.seconds)};
}

inline auto Routine::promise_type::await_transform(WaitForNextFrame) {
  return await_transform(WaitForSeconds{0.0f});
}

}  // namespace engine
