/*
 * Counts each work from before its thread starts until its captures are gone; a failed start takes
 * the count back.
 */
#include "detached_work.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace tovra_voice {

namespace {
std::atomic<int> running{0};
}

bool startDetachedWork(std::function<void()> work) {
  ++running;
  try {
    std::thread([work = std::move(work)]() mutable {
      work();
      // Destroys what the work captured while it still counts as running.
      work = nullptr;
      --running;
    }).detach();
    return true;
  } catch (const std::system_error&) {
    --running;
    return false;
  }
}

int detachedWorkRunning() {
  return running.load();
}

}  // namespace tovra_voice
