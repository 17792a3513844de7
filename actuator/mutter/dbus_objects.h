#pragma once

// Owners of the libdbus objects of the mutter backend: each reference is
// given back exactly once, on every path.

#include <dbus/dbus.h>

#include <memory>
#include <string>

namespace tapdeck::mutter {

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A private connection is ours alone: it is closed before its last reference goes.
struct ConnectionClose {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;

class Error {
 public:
  Error() { dbus_error_init(&error_); }
  ~Error() { dbus_error_free(&error_); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  DBusError* get() { return &error_; }

 private:
  DBusError error_;
};

// A private connection to the session bus; null when there is none.
Connection connect_session_bus();

// Sends the call and waits up to timeout_ms for its answer; null when the
// answer is an error or none came.
Message call_and_wait(DBusConnection* connection, DBusMessage* call, int timeout_ms);

}  // namespace tapdeck::mutter
