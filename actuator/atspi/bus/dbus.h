#pragma once

// Owned libdbus objects and the two ways tapdeck waits for an AT-SPI reply:
// one request at a time, or many in flight at once (a pipeline), each wait
// bounded by a deadline of our own rather than libdbus's per-call timeout,
// which would count the time a request spends queued behind the others.

#include <dbus/dbus.h>

#include <memory>
#include <string>

#include "dbus/dbus_handles.h"

namespace tapdeck::atspi {

// The owners of libdbus references are the desktop layer's.
using Message = desktop::dbus::Message;
// A connection of our own (dbus_connection_open_private): closed before its
// last reference goes.
using PrivateConnection = desktop::dbus::Connection;

double monotonic_ms();

// A method call message, or null when libdbus rejects a name or runs out of memory.
Message new_method_call(const std::string& destination, const std::string& path,
                        const char* interface, const char* member);

// The same, carrying `args` as dbus_message_append_args takes them (a type
// code, then a pointer to the value, for each argument); null also when an
// argument cannot be appended.
template <typename... Args>
Message new_method_call_with(const std::string& destination, const std::string& path,
                             const char* interface, const char* member, Args... args) {
  Message message = new_method_call(destination, path, interface, member);
  if (message && !dbus_message_append_args(message.get(), args..., DBUS_TYPE_INVALID)) {
    return nullptr;
  }
  return message;
}

// True when `reply` is a method return (not an error, not null).
bool is_method_return(const Message& reply);

// One request in flight. Owns its pending call; dropping it unanswered
// cancels the request.
class PendingReply {
 public:
  PendingReply() = default;
  PendingReply(PendingReply&& other) noexcept;
  PendingReply& operator=(PendingReply&& other) noexcept;
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply();

  // Sends `message`; libdbus gives up after `timeout_ms`. False when it could not be sent.
  bool send(DBusConnection* connection, DBusMessage* message, int timeout_ms);
  bool in_flight() const { return pending_ != nullptr; }
  // True once the reply (or libdbus's own timeout error) has been received.
  bool completed() const;
  // Waits until the reply is there or the monotonic clock passes `deadline_ms`; the request
  // stays in flight either way (unless the connection is lost). True once the reply is there.
  bool wait_until(double deadline_ms);
  // Waits until the reply is there or the monotonic clock passes `deadline_ms`.
  // Returns the reply (an error reply too); null when none came in time, in
  // which case `*timed_out` is set (a lost connection is no timeout).
  Message wait(double deadline_ms, bool* timed_out);

 private:
  void reset();

  DBusConnection* connection_ = nullptr;
  DBusPendingCall* pending_ = nullptr;
  std::string member_;  // kept for the timing trace only
};

// Reads and dispatches whatever has arrived, without blocking, so that
// replies to requests sent ahead are noticed.
void drain_incoming(DBusConnection* connection);

// Sends one request and waits at most `timeout_ms` for its reply.
Message call(DBusConnection* connection, DBusMessage* message, int timeout_ms, bool* timed_out);

}  // namespace tapdeck::atspi
