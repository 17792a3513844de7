// The probes behind detect_session(): the environment first, then the
// compositor's globals, then the session bus.

#include <dbus/dbus.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "session/desktop_session.h"
#include "wayland/wayland_roundtrip.h"

namespace tapdeck {
namespace {

// Given separately to the compositor round trip and to each bus query, so a session with neither
// the virtual pointer nor the mutter name uses it three times.
constexpr int kProbeTimeoutMs = 500;

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

bool env_is(const char* name, const char* wanted) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, wanted) == 0;
}

// Only ever sets the flag, so globals announced after the match cannot clear it.
void note_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "zwlr_virtual_pointer_manager_v1") == 0) {
    *static_cast<bool*>(data) = true;
  }
}

// libwayland aborts when an event arrives for a null handler, so removals need this empty one.
void forget_global(void*, wl_registry*, uint32_t) {}

// libwayland keeps the pointer to the listener rather than a copy, hence the static lifetime.
const wl_registry_listener kRegistryListener = {note_global, forget_global};

struct DisplayCloser {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

bool offers_virtual_pointer() {
  // A null name makes libwayland read WAYLAND_DISPLAY and fall back to its default socket, so this
  // also works when only XDG_SESSION_TYPE announced Wayland.
  std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
  if (!display) return false;
  bool offered = false;
  wl_registry* registry = wl_display_get_registry(display.get());
  wl_registry_add_listener(registry, &kRegistryListener, &offered);
  // The listener runs only while events are dispatched, so without this step offered would stay
  // false.
  desktop::roundtrip_within(display.get(), kProbeTimeoutMs);
  // The registry belongs to the connection and must go before display disconnects at return.
  wl_registry_destroy(registry);
  return offered;
}

// libdbus requires a private connection to be closed before its last reference is dropped.
struct BusCloser {
  void operator()(DBusConnection* bus) const {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
};

bool name_has_owner(DBusConnection* bus, const char* name) {
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "NameHasOwner");
  if (call == nullptr) return false;
  dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  DBusMessage* reply =
      dbus_connection_send_with_reply_and_block(bus, call, kProbeTimeoutMs, nullptr);
  dbus_message_unref(call);
  // An error reply or a timeout also gives null here, and counts as the name having no owner.
  if (reply == nullptr) return false;
  dbus_bool_t owned = FALSE;
  dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID);
  dbus_message_unref(reply);
  return owned != FALSE;
}

// Only the address the session gives: no D-Bus autolaunch.
void ask_session_bus(SessionClues& clues) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || address[0] == '\0') return;
  std::unique_ptr<DBusConnection, BusCloser> bus(dbus_connection_open_private(address, nullptr));
  if (!bus) return;
  dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
  // The bus accepts no other call until the connection has registered, so this precedes the name
  // queries.
  if (!dbus_bus_register(bus.get(), nullptr)) return;
  clues.gnome_service = name_has_owner(bus.get(), "org.gnome.Mutter.RemoteDesktop");
  // GNOME ranks above KDE in classify_session, so a second query could not change the answer once
  // the first succeeds.
  if (!clues.gnome_service) clues.kde_service = name_has_owner(bus.get(), "org.kde.KWin");
}

}  // namespace

DesktopSession detect_session() {
  SessionClues clues;
  clues.wayland_display = env_set("WAYLAND_DISPLAY");
  clues.wayland_type = env_is("XDG_SESSION_TYPE", "wayland");
  clues.sway_socket = env_set("SWAYSOCK");
  // From here on no probe could alter the result: x11 and sway are settled by the environment
  // alone.
  if (!is_wayland(clues) || clues.sway_socket) return classify_session(clues);
  clues.virtual_pointer = offers_virtual_pointer();
  // The virtual pointer outranks both bus services, so the bus is asked only when it is absent.
  if (!clues.virtual_pointer) ask_session_bus(clues);
  return classify_session(clues);
}

}  // namespace tapdeck
