#pragma once

// paneprobe on GNOME Shell: windows come from our shell extension over the
// session bus (gnome-shell/extension; ids as gnome_shell/shell_windows.h
// says). The extension signals every change of a window (created, closed,
// moved, resized, minimized, shown, workspace, focus), so a poll first reads
// the signals that arrived and asks for the window again only when one named
// it: a poll of a window that did not change costs one non-blocking read of
// the bus socket. When the extension goes away the window reads as "not
// found" until its name is owned again; a lost bus is opened again at the
// next poll.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gnome_shell/dbus_handles.h"
#include "platform.h"

namespace paneprobe {

// Whether the session bus can be reached and `name` has an owner there.
bool session_bus_has_name(const char* name);

class GnomeShellTrackerPlatform : public TrackerPlatform {
 public:
  std::optional<WindowDescription> describe_window(std::uint32_t window_id) override;
  std::string start_error() override;
  void sleep_microseconds(std::uint32_t microseconds) override;
  void set_output_line_buffered() override;
  void write_output(std::string_view text) override;
  void write_error(std::string_view text) override;
  bool keep_polling() override { return true; }

 private:
  bool connect();
  // Reads the signals that arrived; false when the bus is lost.
  bool read_changes(std::uint32_t window_id);
  void note_signal(DBusMessage* message, std::uint32_t window_id);
  std::optional<WindowDescription> ask_window(std::uint32_t window_id);

  DbusConnection bus_;
  bool stale_ = true;  // the description kept may no longer hold
  std::optional<std::uint32_t> asked_id_;
  std::optional<WindowDescription> description_;
};

}  // namespace paneprobe
