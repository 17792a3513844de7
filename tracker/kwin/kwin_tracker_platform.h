#pragma once

// paneprobe on KDE Plasma (KWin on Wayland). A window number is first looked
// up as KWin's internal window id (plasma window management, see
// kwin/plasma_windows.h); a number that names no such window is an
// Xwayland window's X11 id, followed over X11 as on an X11 desktop (KWin is
// Xwayland's window manager and sets the same frame extents and states).
// The two ranges do not meet in practice: KWin counts its ids up from 1 and
// X11 ids start at 0x200000.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "kwin/plasma_windows.h"
#include "linux/desktop_tracker_platform.h"
#include "platform.h"
#include "windows/x11/x11_window_source.h"

namespace paneprobe {

class KwinTrackerPlatform : public TrackerPlatform {
 public:
  std::optional<WindowDescription> describe_window(std::uint32_t window_id) override;
  void sleep_microseconds(std::uint32_t microseconds) override;
  void set_output_line_buffered() override;
  void write_output(std::string_view text) override;
  void write_error(std::string_view text) override;
  bool keep_polling() override { return true; }

 private:
  PlasmaWindows plasma_;
  DesktopTrackerPlatform xwayland_{std::make_unique<desktop::X11WindowSource>()};
};

}  // namespace paneprobe
