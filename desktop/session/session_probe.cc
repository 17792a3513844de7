// The probes behind read_session_clues(): the environment first, then the
// compositor's globals, then the session bus.

#include <dbus/dbus.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "session/desktop_session.h"
#include "wayland/wayland_roundtrip.h"

namespace desktop {
namespace {

constexpr int kProbeTimeoutMs = 500;

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

bool env_is(const char* name, const char* wanted) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, wanted) == 0;
}

void note_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  auto* clues = static_cast<SessionClues*>(data);
  if (std::strcmp(interface, "zwlr_virtual_pointer_manager_v1") == 0) {
    clues->virtual_pointer = true;
  } else if (std::strcmp(interface, "org_kde_plasma_window_management") == 0) {
    clues->plasma_windows = true;
  }
}

void forget_global(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {note_global, forget_global};

struct DisplayCloser {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

// KWin lists plasma window management only to the programs that a .desktop
// file names, so its presence says what this program may use.
void ask_compositor(SessionClues& clues) {
  std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
  if (!display) return;
  wl_registry* registry = wl_display_get_registry(display.get());
  wl_registry_add_listener(registry, &kRegistryListener, &clues);
  roundtrip_within(display.get(), kProbeTimeoutMs);
  wl_registry_destroy(registry);
}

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
  if (!dbus_bus_register(bus.get(), nullptr)) return;
  clues.mutter_service = name_has_owner(bus.get(), "org.gnome.Mutter.RemoteDesktop");
  clues.gnome_shell = name_has_owner(bus.get(), "org.gnome.Shell");
  if (!clues.mutter_service && !clues.gnome_shell) {
    clues.kwin_service = name_has_owner(bus.get(), "org.kde.KWin");
  }
}

}  // namespace

SessionClues read_session_clues() {
  SessionClues clues;
  clues.wayland_display = env_set("WAYLAND_DISPLAY");
  clues.wayland_type = env_is("XDG_SESSION_TYPE", "wayland");
  clues.sway_socket = env_set("SWAYSOCK");
  if (!is_wayland(clues) || clues.sway_socket) return clues;
  ask_compositor(clues);
  if (!clues.virtual_pointer) ask_session_bus(clues);
  return clues;
}

}  // namespace desktop
