#include "dbus/session_bus.h"

namespace desktop::dbus {

Connection open_session_bus() {
  Error error;
  Connection connection(dbus_bus_get_private(DBUS_BUS_SESSION, error.get()));
  if (connection) dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  return connection;
}

bool bus_has_name(DBusConnection* connection, const char* name) {
  if (connection == nullptr) return false;
  Error error;
  return dbus_bus_name_has_owner(connection, name, error.get()) != FALSE;
}

bool session_bus_has_name(const char* name) {
  Connection bus = open_session_bus();
  return bus_has_name(bus.get(), name);
}

Message call_with_timeout(DBusConnection* connection, DBusMessage* call, int timeout_ms,
                          Error* error) {
  if (connection == nullptr || call == nullptr) return nullptr;
  Error ignored;
  DBusError* kept = error != nullptr ? error->get() : ignored.get();
  return Message(dbus_connection_send_with_reply_and_block(connection, call, timeout_ms, kept));
}

}  // namespace desktop::dbus
