/*
 * Opens a private connection to the session bus and asks the bus whether a name has an owner,
 * waiting for a limited time. Failures travel as null or false: a connection that could not be
 * opened passes through bus_has_name and comes out as "no owner".
 */
#include "dbus/session_bus.h"

#include <cstdlib>

namespace desktop::dbus {

// Only the address the session gives: no D-Bus autolaunch, which would start
// a bus of our own where the session has none.
Connection open_session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || address[0] == '\0') return nullptr;
  Connection connection(dbus_connection_open_private(address, nullptr));
  if (!connection) return nullptr;
  dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  // A connection opened by address has to register before the bus takes other calls from it. If
  // that fails, the owner closes and releases it on return.
  if (!dbus_bus_register(connection.get(), nullptr)) return nullptr;
  return connection;
}

bool bus_has_name(DBusConnection* connection, const char* name, int timeout_ms) {
  if (connection == nullptr) return false;
  Message call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "NameHasOwner"));
  // libdbus wants the address of the string pointer here, hence &name.
  if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
    return false;
  }
  Message reply = call_with_timeout(connection, call.get(), timeout_ms);
  dbus_bool_t owned = FALSE;
  if (!reply ||
      !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID)) {
    return false;
  }
  return owned != FALSE;
}

bool session_bus_has_name(const char* name) {
  Connection bus = open_session_bus();
  return bus_has_name(bus.get(), name);
}

Message call_with_timeout(DBusConnection* connection, DBusMessage* call, int timeout_ms,
                          Error* error) {
  if (connection == nullptr || call == nullptr) return nullptr;
  // Receives the error when the caller wants none, and frees it on return. An Error passed in must
  // not be set already.
  Error ignored;
  DBusError* kept = error != nullptr ? error->get() : ignored.get();
  return Message(dbus_connection_send_with_reply_and_block(connection, call, timeout_ms, kept));
}

}  // namespace desktop::dbus
