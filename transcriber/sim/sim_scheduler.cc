/*
 * Keeps a virtual clock and decides which actor thread runs next. Actors block in waitUntil(), and
 * settle() returns once none is running. A caller can then release a single actor, by readiness or
 * by deadline, or move the clock with advanceTo(). One mutex guards this state, and changed_
 * announces its changes.
 */
#include "sim_scheduler.h"

#include <optional>

namespace tovra_voice {
namespace {

// 0 marks a thread that spawnActor() did not start.
thread_local int currentActorId = 0;

}  // namespace

double SimScheduler::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void SimScheduler::setMainThread() {
  std::lock_guard lock(mutex_);
  mainThread_ = std::this_thread::get_id();
}

bool SimScheduler::onMainThread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == mainThread_;
}

std::thread SimScheduler::spawnActor(std::function<void()> body, int* actorId) {
  int id;
  {
    std::lock_guard lock(mutex_);
    id = nextActorId_++;
    // Counted before the thread exists, so settle() cannot return in the gap before the body runs.
    ++running_;
  }
  if (actorId) *actorId = id;
  return std::thread([this, id, body = std::move(body)] {
    currentActorId = id;
    body();
    std::lock_guard lock(mutex_);
    --running_;
    changed_.notify_all();
  });
}

SimWakeReason SimScheduler::waitUntil(double deadline, std::function<bool()> ready) {
  std::unique_lock lock(mutex_);
  int id = currentActorId;
  // Only actors wait on the clock; a wait on the main thread could never end,
  // so it returns at once as if the run were over.
  if (id == 0 || shutdown_) return SimWakeReason::Shutdown;
  // Uses up an interrupt that came while the actor was running, so it is not lost between two
  // waits.
  if (pendingInterrupts_.erase(id)) return SimWakeReason::Interrupted;
  waiting_[id] = Waiter{deadline, arrivals_++, std::move(ready)};
  --running_;
  changed_.notify_all();
  // releaseLocked() has already counted the actor as running again, so settle() cannot return
  // between the release and the actual wake-up.
  changed_.wait(lock, [&] { return released_.count(id) > 0; });
  SimWakeReason reason = released_[id];
  released_.erase(id);
  return reason;
}

void SimScheduler::interrupt(int actorId) {
  std::lock_guard lock(mutex_);
  if (waiting_.count(actorId))
    releaseLocked(actorId, SimWakeReason::Interrupted);
  else
    pendingInterrupts_.insert(actorId);
}

void SimScheduler::releaseLocked(int actorId, SimWakeReason reason) {
  waiting_.erase(actorId);
  released_[actorId] = reason;
  ++running_;
  changed_.notify_all();
}

void SimScheduler::settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return running_ == 0; });
}

bool SimScheduler::releaseReadyActor() {
  std::lock_guard lock(mutex_);
  int chosen = 0;
  uint64_t firstArrival = UINT64_MAX;
  for (auto& [id, waiter] : waiting_) {
    // ready() is called with the mutex held, so it must not call methods such as now() that lock
    // it.
    if (waiter.ready && waiter.arrival < firstArrival && waiter.ready()) {
      chosen = id;
      firstArrival = waiter.arrival;
    }
  }
  if (chosen == 0) return false;
  releaseLocked(chosen, SimWakeReason::Ready);
  return true;
}

std::optional<double> SimScheduler::nextActorDeadline() const {
  std::lock_guard lock(mutex_);
  std::optional<double> next;
  for (auto& [id, waiter] : waiting_)
    if (waiter.deadline != kSimNever && (!next || waiter.deadline < *next)) next = waiter.deadline;
  return next;
}

void SimScheduler::advanceTo(double time) {
  std::lock_guard lock(mutex_);
  // A time in the past is ignored, so the clock does not go back.
  if (time > now_) now_ = time;
}

bool SimScheduler::releaseDueActor() {
  std::lock_guard lock(mutex_);
  int chosen = 0;
  const Waiter* first = nullptr;
  for (auto& [id, waiter] : waiting_) {
    if (waiter.deadline > now_) continue;
    // The earliest deadline goes first and arrival breaks ties: at 2.0, a waiter due at 1.5
    // precedes two due at 2.0, which follow in the order they began to wait.
    if (!first || waiter.deadline < first->deadline ||
        (waiter.deadline == first->deadline && waiter.arrival < first->arrival)) {
      chosen = id;
      first = &waiter;
    }
  }
  if (chosen == 0) return false;
  releaseLocked(chosen, SimWakeReason::Deadline);
  return true;
}

void SimScheduler::shutdown() {
  std::lock_guard lock(mutex_);
  // Stays set, so a released actor that waits again returns at once and does not block with nobody
  // to wake it.
  shutdown_ = true;
  while (!waiting_.empty()) releaseLocked(waiting_.begin()->first, SimWakeReason::Shutdown);
}

}  // namespace tovra_voice
