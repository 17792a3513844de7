#pragma once

// The accessibility service's window system on GNOME Shell: the windows,
// their stacking, places and the focus from our shell extension
// (gnome_shell/shell_scene.h), asked once per question on a private
// session-bus connection.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atspi/bus/dbus.h"
#include "atspi/desktop_windows.h"
#include "gnome_shell/shell_scene.h"

namespace tapdeck {

class GnomeShellWindows : public atspi::DesktopWindows {
 public:
  // Null when the session bus cannot be reached or the extension is not on it.
  static std::unique_ptr<GnomeShellWindows> open();

  std::optional<atspi::ClientWindow> client_at(std::int32_t x, std::int32_t y) override;
  std::optional<atspi::ClientWindow> active_client() override;
  std::vector<atspi::ClientWindow> clients_of(std::uint32_t pid) override;
  std::optional<std::string> root_text_property(const char*) override { return std::nullopt; }
  std::optional<atspi::FrameExtents> gtk_frame_extents(std::uint32_t window) override;

 private:
  explicit GnomeShellWindows(atspi::PrivateConnection bus) : bus_(std::move(bus)) {}
  // The windows as they are now; nothing when the shell does not answer.
  std::optional<ShellScene> read_scene();

  atspi::PrivateConnection bus_;
  // The last answer, for the frame extents of a window just found in it.
  std::optional<ShellScene> last_scene_;
};

}  // namespace tapdeck
