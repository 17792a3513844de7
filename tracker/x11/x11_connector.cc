/*
 * Moves the blocking xcb_connect to a thread that reports through a shared Attempt; pending_ stays
 * set until connect() has taken the finished result.
 */
#include "x11/x11_connector.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace paneprobe {

// Shared by the connecting thread and the connector; whoever lets go last
// disconnects a connection that nobody took.
struct X11Connector::Attempt {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  XcbConnection connection;
};

X11Connector::~X11Connector() {
  if (thread_.joinable()) thread_.detach();
}

bool X11Connector::start_attempt() {
  pending_ = std::make_shared<Attempt>();
  try {
    // The thread holds its own reference to the Attempt and not to the connector, which may be
    // destroyed while xcb_connect still waits.
    thread_ = std::thread([attempt = pending_] {
      XcbConnection made(xcb_connect(nullptr, nullptr));
      std::lock_guard<std::mutex> lock(attempt->mutex);
      attempt->connection = std::move(made);
      attempt->finished = true;
      attempt->done.notify_all();
    });
  } catch (const std::system_error&) {
    pending_.reset();
    return false;
  }
  return true;
}

XcbConnection X11Connector::connect() {
  auto wait = std::chrono::milliseconds(0);
  if (!pending_) {
    if (!start_attempt()) return nullptr;
    wait = std::chrono::milliseconds(kServerAnswerMilliseconds);
  }
  std::unique_lock<std::mutex> lock(pending_->mutex);
  if (!pending_->done.wait_for(lock, wait, [this] { return pending_->finished; })) return nullptr;
  XcbConnection connection = std::move(pending_->connection);
  // Unlocked before the reset, which may destroy the mutex.
  lock.unlock();
  pending_.reset();
  // The attempt has finished, so this join is short; assigning a new thread over a joinable one
  // would terminate the program.
  thread_.join();
  return connection;
}

}  // namespace paneprobe
