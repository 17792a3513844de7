// A virtual clock for the sim backend, shared by the main loop and the actor
// threads that stand in for the platform's capture, recognition and background
// threads. Actors run only while the main loop waits for them, one at a time,
// and virtual time moves only when every actor waits: runs are deterministic
// although the threads are real.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace tovra_voice {

enum class SimWakeReason { Deadline, Ready, Interrupted, Shutdown };

constexpr double kSimNever = std::numeric_limits<double>::infinity();

class SimScheduler {
 public:
  double now() const;
  void setMainThread();
  bool onMainThread() const;

  // Starts `body` on a new thread; the loop counts it as running until it waits or ends.
  std::thread spawnActor(std::function<void()> body, int* actorId);

  // On an actor thread: waits until the clock reaches `deadline`, until `ready` (read
  // under the scheduler's lock: atomics only) holds at a quiet moment, until
  // `interrupt`, or until shutdown.
  SimWakeReason waitUntil(double deadline, std::function<bool()> ready = nullptr);
  // From any thread: wakes the actor now, or makes its next wait return at once.
  void interrupt(int actorId);

  // Main loop side.
  void settle();  // returns when no actor runs
  bool releaseReadyActor();
  std::optional<double> nextActorDeadline() const;
  void advanceTo(double time);
  bool releaseDueActor();
  void shutdown();  // every wait, now and later, returns Shutdown

 private:
  struct Waiter {
    double deadline;
    uint64_t arrival;
    std::function<bool()> ready;
  };
  void releaseLocked(int actorId, SimWakeReason reason);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  double now_ = 0;
  int running_ = 0;
  int nextActorId_ = 1;
  uint64_t arrivals_ = 0;
  bool shutdown_ = false;
  std::thread::id mainThread_;
  std::map<int, Waiter> waiting_;
  std::map<int, SimWakeReason> released_;
  std::set<int> pendingInterrupts_;
};

}  // namespace tovra_voice
