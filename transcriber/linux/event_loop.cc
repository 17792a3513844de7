#include "event_loop.h"

#include <utility>

namespace tovra_voice {

void LinuxEventLoop::post(Step step) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready_.push_back(std::move(step));
  }
  wake_.notify_one();
}

void LinuxEventLoop::postAfter(double seconds, Step step) {
  auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto due = Clock::now() + delay;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.push(Timed{due, nextOrder_++, std::move(step)});
  }
  wake_.notify_one();
}

void LinuxEventLoop::terminate(int status) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (terminated_) return;
    terminated_ = true;
    status_ = status;
  }
  wake_.notify_one();
}

int LinuxEventLoop::run(Step launch) {
  post(std::move(launch));
  Step step;
  while (takeNextStep(&step)) {
    step();
    // Released outside the lock: a step's captures may post or terminate from their destructors.
    step = nullptr;
  }
  std::deque<Step> dropped;
  decltype(timers_) droppedTimers;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped.swap(ready_);
  droppedTimers.swap(timers_);
  return status_;
}

bool LinuxEventLoop::takeNextStep(Step* step) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (terminated_) return false;
    moveDueTimers(Clock::now());
    if (!ready_.empty()) {
      *step = std::move(ready_.front());
      ready_.pop_front();
      return true;
    }
    if (timers_.empty()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, timers_.top().due);
    }
  }
}

// A timer that falls due joins the back of the ready queue, so steps posted for "now"
// before it keep their place.
void LinuxEventLoop::moveDueTimers(Clock::time_point now) {
  while (!timers_.empty() && timers_.top().due <= now) {
    // priority_queue::top is const; the step is moved out just before the pop.
    ready_.push_back(std::move(const_cast<Timed&>(timers_.top()).step));
    timers_.pop();
  }
}

}  // namespace tovra_voice
