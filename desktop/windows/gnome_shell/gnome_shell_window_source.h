#pragma once

// GNOME Shell's windows, from our shell extension over the session bus
// (shell_windows.h says how they are read). The extension signals every
// change of a window (created, closed, moved, resized, minimized, shown,
// workspace, focus), so a follower's question about one window first reads
// the signals that arrived and asks the shell again only when one named it:
// a poll of a window that did not change costs one non-blocking read of the
// bus socket. A shell that does not answer in time (stopped) leaves the
// window as it was last told, and is asked again at the next poll. When the
// extension goes away the window reads as not found
// until its name is owned again; a lost bus is opened again at the next
// question. The other questions ask the shell once each.
//
// The extension answers only the tapdeck and paneprobe installed with it and
// the programs named in DESKTOP_HANDS_CALLERS in the shell's environment
// (gnome-shell/extension/callers.js); others get AccessDenied.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbus/dbus_handles.h"
#include "windows/window_source.h"

namespace desktop {

// Whether the extension answers this program.
enum class ShellAccess { answered, no_extension, refused };

// Why the extension does not answer this program, as one line for a person.
std::string shell_refusal_message();

class GnomeShellWindowSource : public WindowSource {
 public:
  // Null when the session bus cannot be reached, the extension is not on it
  // or it refuses this program; *access (when given) tells which.
  static std::unique_ptr<GnomeShellWindowSource> open(ShellAccess* access = nullptr);

  std::vector<WindowFacts> windows() override;
  std::optional<WindowFacts> window(std::uint32_t id) override;
  std::optional<WindowFacts> window_at(std::int32_t x, std::int32_t y) override;
  std::string start_error() override;
  bool reachable() override { return bus_ != nullptr || connect(); }

 private:
  bool connect();
  // Subscribes to the extension's signals, once per connection.
  void watch();
  // Reads the signals that arrived; false when the bus is lost.
  bool read_changes(std::uint32_t id);
  void note_signal(DBusMessage* message, std::uint32_t id);
  // Asks the shell about the window, into kept_.
  void ask_window(std::uint32_t id);

  dbus::Connection bus_;
  bool watching_ = false;
  bool stale_ = true;  // the window kept may no longer be as it was
  std::optional<std::uint32_t> asked_id_;
  std::optional<WindowFacts> kept_;
};

}  // namespace desktop
