#include "atspi/bus/accessibility_bus.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "atspi/bus/protocol.h"

namespace tapdeck::atspi {
namespace {

constexpr const char* kBusDaemon = "org.freedesktop.DBus";

bool say_hello(DBusConnection* connection, int timeout_ms) {
  Message hello = new_method_call(kBusDaemon, "/org/freedesktop/DBus", kBusDaemon, "Hello");
  if (!hello) return false;
  bool timed_out = false;
  return is_method_return(call(connection, hello.get(), timeout_ms, &timed_out));
}

constexpr const char* kA11yBusName = "org.a11y.Bus";
constexpr const char* kA11yBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";

PrivateConnection open_session_bus(int timeout_ms) {
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (session == nullptr || *session == '\0') return nullptr;
  return open_connection(session, true, timeout_ms);
}

// Toolkits that publish their trees only when asked to (Chromium, Firefox)
// look at IsEnabled. ScreenReaderEnabled stays as it is: it tells
// applications that a screen reader speaks, which changes how some behave.
// True when the switch was off and is on now. The bus launcher can take
// longer than the messaging timeout to answer the change (100-350 ms on a
// busy machine: it stores the setting too), and makes it all the same: only
// an error reply means the switch stays off.
bool switch_accessibility_on(DBusConnection* session, int timeout_ms) {
  const ObjectRef status{kA11yBusName, kA11yBusPath};
  bool timed_out = false;
  Message get = new_property_get(status, kStatusInterface, "IsEnabled");
  if (!get) return false;
  Message reply = call(session, get.get(), timeout_ms, &timed_out);
  if (read_bool_property(reply.get()) != false) return false;
  Message set = new_bool_property_set(status, kStatusInterface, "IsEnabled", true);
  if (!set) return false;
  Message reply_to_set = call(session, set.get(), timeout_ms, &timed_out);
  return is_method_return(reply_to_set) || timed_out;
}

// Asks the session bus's org.a11y.Bus service where the accessibility bus is.
std::optional<std::string> address_from_session_bus(DBusConnection* session, int timeout_ms) {
  if (session == nullptr) return std::nullopt;
  Message request = new_method_call(kA11yBusName, kA11yBusPath, kA11yBusName, "GetAddress");
  if (!request) return std::nullopt;
  bool timed_out = false;
  Message reply = call(session, request.get(), timeout_ms, &timed_out);
  return read_string_reply(reply.get());
}

PrivateConnection open_bus_at(DesktopWindows* windows, DBusConnection* session, int timeout_ms) {
  if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address != nullptr && *address) {
    if (PrivateConnection bus = open_connection(address, true, timeout_ms)) return bus;
  }
  if (windows != nullptr) {
    // A launcher that died leaves its property behind: try the session bus next.
    if (std::optional<std::string> address = windows->root_text_property("AT_SPI_BUS")) {
      if (PrivateConnection bus = open_connection(address->c_str(), true, timeout_ms)) return bus;
    }
  }
  if (std::optional<std::string> address = address_from_session_bus(session, timeout_ms)) {
    return open_connection(address->c_str(), true, timeout_ms);
  }
  return nullptr;
}

}  // namespace

PrivateConnection open_connection(const char* address, bool message_bus, int timeout_ms) {
  DBusError error;
  dbus_error_init(&error);
  PrivateConnection connection(dbus_connection_open_private(address, &error));
  dbus_error_free(&error);
  if (!connection) return nullptr;
  dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  if (message_bus && !say_hello(connection.get(), timeout_ms)) return nullptr;
  return connection;
}

AccessibilityBus open_accessibility_bus(DesktopWindows* windows, int timeout_ms) {
  PrivateConnection session = open_session_bus(timeout_ms);
  AccessibilityBus bus;
  bus.switched_on = session && switch_accessibility_on(session.get(), timeout_ms);
  bus.connection = open_bus_at(windows, session.get(), timeout_ms);
  return bus;
}

}  // namespace tapdeck::atspi
