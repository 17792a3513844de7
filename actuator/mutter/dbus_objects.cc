#include "mutter/dbus_objects.h"

namespace tapdeck::mutter {

Connection connect_session_bus() {
  Error error;
  DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, error.get());
  if (connection == nullptr) return nullptr;
  // A bus that goes away must end the action with an error, not the process.
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  return Connection(connection);
}

Message call_and_wait(DBusConnection* connection, DBusMessage* call, int timeout_ms) {
  if (connection == nullptr || call == nullptr) return nullptr;
  Error error;
  return Message(
      dbus_connection_send_with_reply_and_block(connection, call, timeout_ms, error.get()));
}

}  // namespace tapdeck::mutter
