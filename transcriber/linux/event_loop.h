#pragma once

// The main thread's event loop of tovra-voice on Linux: it stands in for the
// application object. Steps are queued from any thread, at once or after a
// delay, and run one at a time on the thread that called run().

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <queue>
#include <vector>

namespace tovra_voice {

class LinuxEventLoop {
 public:
  using Step = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  // Any thread. The step runs after every step queued before it; never inside this call.
  void post(Step step);
  // Any thread. Runs no earlier than `seconds` from now; steps with the same deadline keep
  // the order in which they were queued.
  void postAfter(double seconds, Step step);
  // Any thread. The loop stops before its next step and run() returns `status`; steps
  // still queued are dropped.
  void terminate(int status);

  // Runs `launch` once inside the loop, then every queued step, until terminate().
  int run(Step launch);

 private:
  struct Timed {
    Clock::time_point due;
    std::uint64_t order;
    Step step;
    bool operator>(const Timed& other) const {
      return due != other.due ? due > other.due : order > other.order;
    }
  };

  // Waits for the next step that may run now; false once the loop is terminated.
  bool takeNextStep(Step* step);
  void moveDueTimers(Clock::time_point now);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Step> ready_;
  std::priority_queue<Timed, std::vector<Timed>, std::greater<Timed>> timers_;
  std::uint64_t nextOrder_ = 0;
  bool terminated_ = false;
  int status_ = 0;
};

}  // namespace tovra_voice
