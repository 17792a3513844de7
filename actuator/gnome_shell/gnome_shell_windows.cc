/*
 * Answers questions about the desktop's windows by calling the shell extension over D-Bus and
 * searching its reply. The lookups by point, focus and process each fetch a new scene, while
 * gtk_frame_extents works on the scene kept from the last fetch, so it belongs after one of them.
 */
#include "gnome_shell/gnome_shell_windows.h"

namespace tapdeck {
namespace {

// The extension answers in a few milliseconds; a shell that takes longer is
// busy or gone, and the window system is then unknown.
constexpr int kShellAnswerMs = 1000;

atspi::PrivateConnection open_session_bus() {
  DBusError error;
  dbus_error_init(&error);
  atspi::PrivateConnection bus(dbus_bus_get_private(DBUS_BUS_SESSION, &error));
  dbus_error_free(&error);
  // By default libdbus ends the process when a shared or private bus connection drops; this turns
  // that off.
  if (bus) dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
  return bus;
}

}  // namespace

std::unique_ptr<GnomeShellWindows> GnomeShellWindows::open() {
  atspi::PrivateConnection bus = open_session_bus();
  // Without an owner for the name there is nobody to ask, so no object is made.
  if (!bus || !dbus_bus_name_has_owner(bus.get(), kShellWindowsService, nullptr)) return nullptr;
  return std::unique_ptr<GnomeShellWindows>(new GnomeShellWindows(std::move(bus)));
}

std::optional<ShellScene> GnomeShellWindows::read_scene() {
  atspi::Message call = atspi::new_method_call(kShellWindowsService, kShellWindowsPath,
                                               kShellWindowsInterface, "GetWindows");
  if (!call) return std::nullopt;
  atspi::Message reply(
      dbus_connection_send_with_reply_and_block(bus_.get(), call.get(), kShellAnswerMs, nullptr));
  if (!reply) return std::nullopt;
  // A reply of the wrong shape clears the kept scene, while a missing reply leaves the earlier
  // one.
  last_scene_ = read_shell_scene(reply.get());
  return last_scene_;
}

std::optional<atspi::ClientWindow> GnomeShellWindows::client_at(std::int32_t x, std::int32_t y) {
  std::optional<ShellScene> scene = read_scene();
  return scene ? shell_window_at(*scene, x, y) : std::nullopt;
}

std::optional<atspi::ClientWindow> GnomeShellWindows::active_client() {
  std::optional<ShellScene> scene = read_scene();
  return scene ? shell_focused_window(*scene) : std::nullopt;
}

std::vector<atspi::ClientWindow> GnomeShellWindows::clients_of(std::uint32_t pid) {
  std::optional<ShellScene> scene = read_scene();
  return scene ? shell_windows_of(*scene, pid) : std::vector<atspi::ClientWindow>{};
}

std::optional<atspi::FrameExtents> GnomeShellWindows::gtk_frame_extents(std::uint32_t window) {
  // The shell is asked only when no scene is kept.
  if (!last_scene_ && !read_scene()) return std::nullopt;
  return shell_frame_extents(*last_scene_, window);
}

}  // namespace tapdeck
