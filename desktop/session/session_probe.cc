// The probes behind read_session_clues(): the environment first, then the
// compositor's globals, then the session bus.

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "dbus/session_bus.h"
#include "session/desktop_session.h"
#include "wayland/wayland_roundtrip.h"

namespace desktop {
namespace {

// KWin answers a new client only after looking up its .desktop file, which
// takes hundreds of milliseconds on a busy desktop; a compositor taken for one
// that offers nothing would put the wrong backend to work.
constexpr int kProbeTimeoutMs = 3000;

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

void ask_session_bus(SessionClues& clues) {
  dbus::Connection bus = dbus::open_session_bus();
  if (!bus) return;
  clues.mutter_service = dbus::bus_has_name(bus.get(), "org.gnome.Mutter.RemoteDesktop");
  clues.gnome_shell = dbus::bus_has_name(bus.get(), "org.gnome.Shell");
  if (!clues.mutter_service && !clues.gnome_shell) {
    clues.kwin_service = dbus::bus_has_name(bus.get(), "org.kde.KWin");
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
