#pragma once

// Owners of libdbus references, shared by every D-Bus user of both tools:
// each reference is given back exactly once, on every path.

#include <dbus/dbus.h>

#include <memory>

namespace desktop::dbus {

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

struct PendingCallUnref {
  void operator()(DBusPendingCall* pending) const { dbus_pending_call_unref(pending); }
};
using PendingCall = std::unique_ptr<DBusPendingCall, PendingCallUnref>;

// A private connection is ours alone: libdbus wants it closed by its owner
// before the last reference goes.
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
  bool is_set() const { return dbus_error_is_set(&error_) != FALSE; }
  bool has_name(const char* name) const { return dbus_error_has_name(&error_, name) != FALSE; }

 private:
  DBusError error_;
};

}  // namespace desktop::dbus
