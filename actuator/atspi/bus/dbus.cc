/*
 * Sends method calls over libdbus and waits for their replies against the monotonic clock. A
 * request is built by new_method_call, handed to PendingReply::send and collected by wait; call
 * does both steps for a single request. Replies are noticed when the connection is read and
 * dispatched, which the wait loops and drain_incoming do. PendingReply borrows its connection
 * without taking a reference, so the connection has to outlive the request.
 */
#include "atspi/bus/dbus.h"

#include <cmath>
#include <ctime>
#include <utility>

#include "atspi/bus/trace.h"

namespace tapdeck::atspi {

double monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds become one figure: 2 s and 500,000,000 ns give 2500.0 ms.
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

Message new_method_call(const std::string& destination, const std::string& path,
                        const char* interface, const char* member) {
  // libdbus asserts (and aborts) on malformed names; an application can hand us any text.
  if (!dbus_validate_bus_name(destination.c_str(), nullptr) ||
      !dbus_validate_path(path.c_str(), nullptr)) {
    // Null takes the place of the abort. The interface and member are not checked here, so they
    // must already be well formed.
    return nullptr;
  }
  return Message(
      dbus_message_new_method_call(destination.c_str(), path.c_str(), interface, member));
}

bool is_method_return(const Message& reply) {
  return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
}

PendingReply::PendingReply(PendingReply&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      pending_(std::exchange(other.pending_, nullptr)),
      member_(std::move(other.member_)) {}

PendingReply& PendingReply::operator=(PendingReply&& other) noexcept {
  if (this != &other) {
    // The request held so far is dropped first, or its pending call would leak; the check above
    // keeps a self-move from cancelling its own request.
    reset();
    connection_ = std::exchange(other.connection_, nullptr);
    pending_ = std::exchange(other.pending_, nullptr);
    member_ = std::move(other.member_);
  }
  return *this;
}

PendingReply::~PendingReply() {
  reset();
}

void PendingReply::reset() {
  if (pending_ == nullptr) return;
  // Only a call still waiting is cancelled; a completed one just has its reference to give up.
  if (!dbus_pending_call_get_completed(pending_)) dbus_pending_call_cancel(pending_);
  dbus_pending_call_unref(pending_);
  pending_ = nullptr;
  connection_ = nullptr;
}

bool PendingReply::send(DBusConnection* connection, DBusMessage* message, int timeout_ms) {
  reset();
  DBusPendingCall* pending = nullptr;
  // libdbus reports success but leaves pending null when the connection is already disconnected,
  // so both are tested.
  if (!dbus_connection_send_with_reply(connection, message, &pending, timeout_ms) ||
      pending == nullptr) {
    return false;
  }
  connection_ = connection;
  pending_ = pending;
  if (trace_enabled()) {
    const char* member = dbus_message_get_member(message);
    member_ = member != nullptr ? member : "?";
    trace_sent(member_.c_str());
  }
  return true;
}

bool PendingReply::completed() const {
  return pending_ != nullptr && dbus_pending_call_get_completed(pending_);
}

bool PendingReply::wait_until(double deadline_ms) {
  const double waiting_since = trace_enabled() ? monotonic_ms() : 0;
  const std::string member = trace_enabled() ? member_ : std::string();
  while (pending_ != nullptr && !dbus_pending_call_get_completed(pending_)) {
    const double left = deadline_ms - monotonic_ms();
    if (left <= 0) break;
    // Rounding up matters: 0.4 ms left would truncate to a zero timeout and make the loop spin
    // until the deadline.
    if (!dbus_connection_read_write_dispatch(connection_, static_cast<int>(std::ceil(left)))) {
      reset();  // disconnected
    }
  }
  if (trace_enabled()) trace_waited(member.c_str(), monotonic_ms() - waiting_since);
  return pending_ != nullptr && dbus_pending_call_get_completed(pending_);
}

Message PendingReply::wait(double deadline_ms, bool* timed_out) {
  *timed_out = false;
  if (pending_ == nullptr) return nullptr;
  const double waiting_since = trace_enabled() ? monotonic_ms() : 0;
  const std::string member = trace_enabled() ? member_ : std::string();
  while (!dbus_pending_call_get_completed(pending_)) {
    const double left = deadline_ms - monotonic_ms();
    if (left <= 0) {
      *timed_out = true;
      reset();
      if (trace_enabled()) trace_waited(member.c_str(), monotonic_ms() - waiting_since);
      return nullptr;
    }
    if (!dbus_connection_read_write_dispatch(connection_, static_cast<int>(std::ceil(left)))) {
      reset();  // disconnected
      return nullptr;
    }
  }
  // The reply can be stolen only once; reset then clears the request, so a second wait returns
  // null.
  Message reply(dbus_pending_call_steal_reply(pending_));
  reset();
  if (trace_enabled()) trace_waited(member.c_str(), monotonic_ms() - waiting_since);
  // libdbus answers its own timeout with a synthetic NoReply error.
  if (reply && dbus_message_is_error(reply.get(), DBUS_ERROR_NO_REPLY)) *timed_out = true;
  return reply;
}

void drain_incoming(DBusConnection* connection) {
  dbus_connection_read_write(connection, 0);
  // One dispatch handles at most one message, so it is repeated while more are queued.
  while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
  }
}

Message call(DBusConnection* connection, DBusMessage* message, int timeout_ms, bool* timed_out) {
  *timed_out = false;
  PendingReply pending;
  if (!pending.send(connection, message, timeout_ms)) return nullptr;
  return pending.wait(monotonic_ms() + timeout_ms, timed_out);
}

}  // namespace tapdeck::atspi
