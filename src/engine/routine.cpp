/*
 * Runs delayed callbacks and coroutines on game time. Each start adds an Entry; runDue() then runs
 * those whose wake time has come, and a coroutine sets its next wake time through scheduleWake()
 * while it is resumed. Stopping only marks an entry finished, and runDue() removes it after its
 * pass. Coroutine frames are destroyed by hand, in finish() or, for one that is running, in
 * resume().
 */
#include "engine/routine.h"

#include <algorithm>
#include <limits>

#include "engine/hooks.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/script.h"
#include "engine/time.h"

namespace engine {

namespace {
constexpr double kNotWaiting = std::numeric_limits<double>::infinity();
// Game time is a sum of float steps; a wait that ends "now" must not slip a frame.
constexpr double kClockSlack = 1e-7;
}  // namespace

double routineClock() {
  return Time::time();
}

RoutineScheduler::~RoutineScheduler() {
  stopEverything();
}

// During a pass new entries wait in started_, so entries_ does not grow and references into it
// hold. Ids rise with each start and entries are appended in that order, which the binary search
// in entryOf() relies on.
RoutineId RoutineScheduler::add(Entry entry) {
  RoutineId id = entry.id;
  (running_ ? started_ : entries_).push_back(std::move(entry));
  return id;
}

RoutineId RoutineScheduler::start(Script& owner, float seconds, std::function<void()> then) {
  Entry e{nextId_++, Handle<Script>(owner), routineClock() + seconds, std::move(then), {}};
  return add(std::move(e));
}

RoutineId RoutineScheduler::startDetached(float seconds, std::function<void()> then) {
  Entry e{nextId_++, {}, routineClock() + seconds, std::move(then), {}};
  e.detached = true;
  return add(std::move(e));
}

RoutineId RoutineScheduler::start(Script& owner, Routine routine) {
  auto handle = routine.release();
  if (!handle) return 0;
  RoutineId id = nextId_++;
  handle.promise().scheduler = this;
  handle.promise().id = id;
  // The entry must be listed before the first resume, so that a wait or a stop made by the
  // routine's first step can find it by id.
  add(Entry{id, Handle<Script>(owner), kNotWaiting, {}, handle});
  if (Entry* e = findEntry(id)) resume(*e);
  return id;
}

RoutineScheduler::Entry* RoutineScheduler::entryOf(RoutineId id) {
  for (auto* list : {&entries_, &started_}) {
    auto it = std::lower_bound(list->begin(), list->end(), id,
                               [](const Entry& e, RoutineId wanted) { return e.id < wanted; });
    if (it != list->end() && it->id == id) return &*it;
  }
  return nullptr;
}

RoutineScheduler::Entry* RoutineScheduler::findEntry(RoutineId id) {
  Entry* e = entryOf(id);
  return e && !e->finished ? e : nullptr;
}

void RoutineScheduler::scheduleWake(RoutineId id, double wakeTime) {
  if (Entry* e = findEntry(id)) e->wakeTime = wakeTime;
}

void RoutineScheduler::finish(Entry& e) {
  e.finished = true;
  e.callback = nullptr;
  // A coroutine cannot be destroyed while it is running; when it stops itself, resume() destroys
  // it once it has suspended.
  if (e.coroutine && !e.resuming) {
    e.coroutine.destroy();
    e.coroutine = nullptr;
  }
}

void RoutineScheduler::reportError(const Entry& e, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& ex) {
    if (Script* s = e.owner.get())
      logHookError(*s, "routine", &ex);
    else
      Log::instance().error(std::string("routine: ") + ex.what());
  } catch (...) {
    if (Script* s = e.owner.get()) logHookError(*s, "routine", nullptr);
  }
}

void RoutineScheduler::resume(Entry& e) {
  RoutineId id = e.id;
  auto handle = e.coroutine;
  e.resuming = true;
  handle.resume();
  // The entry may have moved (a routine started inside this one); find it again.
  Entry* self = entryOf(id);
  self->resuming = false;
  // Copied out because the promise dies with the coroutine frame destroyed below.
  auto error = handle.promise().error;
  if (handle.done() || error || self->finished) {
    if (error) reportError(*self, error);
    self->finished = true;
    handle.destroy();
    self->coroutine = nullptr;
  }
}

void RoutineScheduler::stop(RoutineId id) {
  if (Entry* e = findEntry(id)) finish(*e);
}

void RoutineScheduler::stopAll(const Script& owner) {
  for (auto* list : {&entries_, &started_})
    for (auto& e : *list)
      if (!e.finished && !e.detached && e.owner.get() == &owner) finish(e);
}

void RoutineScheduler::stopEverything() {
  for (auto* list : {&entries_, &started_}) {
    for (auto& e : *list)
      if (!e.finished) finish(e);
    list->clear();
  }
}

void RoutineScheduler::runDue(double now) {
  running_ = true;
  size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry& e = entries_[i];
    if (e.finished) continue;
    if (!e.detached && !e.owner) {  // its script is gone
      finish(e);
      continue;
    }
    // With now at 1.99999995, a wait until 2.0 is due, since the slack lifts the limit to
    // 2.00000005.
    if (e.wakeTime > now + kClockSlack) continue;
    if (e.callback) {
      // Moved out and marked finished first, so a callback that stops its own routine does not
      // destroy the function being run.
      auto callback = std::move(e.callback);
      e.finished = true;
      try {
        callback();
      } catch (...) {
        reportError(e, std::current_exception());
      }
    } else if (e.coroutine) {
      // Reset so that the check after resume() can tell whether the routine asked for a new wake
      // time; one still at infinity would never be woken.
      e.wakeTime = kNotWaiting;
      resume(e);
      if (!e.finished && e.wakeTime == kNotWaiting) finish(e);  // awaited nothing we know
    } else {
      e.finished = true;
    }
  }
  running_ = false;
  // Entries started in this pass join only now, after the finished ones are gone, and get their
  // turn in the next pass. Their ids are higher, so the order holds.
  std::erase_if(entries_, [](const Entry& e) { return e.finished; });
  for (auto& e : started_) entries_.push_back(std::move(e));
  started_.clear();
}

// An entry whose script is gone still counts until runDue() comes across it.
size_t RoutineScheduler::activeCount() const {
  size_t n = 0;
  for (auto* list : {&entries_, &started_})
    for (auto& e : *list)
      if (!e.finished) ++n;
  return n;
}

}  // namespace engine
