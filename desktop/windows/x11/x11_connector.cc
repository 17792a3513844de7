/*
 * Passes the result of a blocking xcb_connect from a worker thread to the caller through a shared
 * Attempt. The thread fills it under the mutex and signals; connect waits for that, moves the
 * connection out and clears the attempt, so the following call starts a new one.
 */
#include "windows/x11/x11_connector.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace desktop {

// Shared by the connecting thread and the connector; whoever lets go last
// disconnects a connection that nobody took.
struct X11Connector::Attempt {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  XcbConnection connection;
  int screen = 0;
};

X11Connector::~X11Connector() {
  if (thread_.joinable()) thread_.detach();
}

bool X11Connector::start_attempt() {
  pending_ = std::make_shared<Attempt>();
  try {
    // The lambda holds its own reference, so the Attempt outlives a connector destroyed while the
    // thread, then detached, is still connecting.
    thread_ = std::thread([attempt = pending_] {
      int screen = 0;
      XcbConnection made(xcb_connect(nullptr, &screen));
      std::lock_guard<std::mutex> lock(attempt->mutex);
      attempt->connection = std::move(made);
      attempt->screen = screen;
      attempt->finished = true;
      attempt->done.notify_all();
    });
  } catch (const std::system_error&) {
    pending_.reset();
    return false;
  }
  return true;
}

XcbConnection X11Connector::connect(int* screen) {
  auto wait = std::chrono::milliseconds(0);
  if (!pending_) {
    if (!start_attempt()) return nullptr;
    wait = std::chrono::milliseconds(kServerAnswerMilliseconds);
  }
  std::unique_lock<std::mutex> lock(pending_->mutex);
  if (!pending_->done.wait_for(lock, wait, [this] { return pending_->finished; })) return nullptr;
  XcbConnection connection = std::move(pending_->connection);
  if (screen != nullptr) *screen = pending_->screen;
  // The lock must be released before the reset, which may destroy the mutex it refers to.
  lock.unlock();
  pending_.reset();
  thread_.join();
  return connection;
}

std::optional<xcb_window_t> screen_root(xcb_connection_t* connection, int screen) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the numbered screen; running out first leaves rem at 0, which means no such screen.
  for (int i = 0; i < screen && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return std::nullopt;
  return screens.data->root;
}

}  // namespace desktop
