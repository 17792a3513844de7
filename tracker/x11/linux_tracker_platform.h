#pragma once

// paneprobe on X11: window numbers are X window ids, followed over XCB.
// The connection is opened on first use; when it is lost the query fails
// (the window is "not found") and the next poll tries to connect again, so
// a restarted X server is picked up within one poll period. Between polls
// the X server's events say what changed, so a poll of a window that did not
// change sends no request at all.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform.h"
#include "x11/x11_window_query.h"
#include "x11/xcb_handles.h"

namespace paneprobe {

class LinuxTrackerPlatform : public TrackerPlatform {
 public:
  std::optional<WindowDescription> describe_window(std::uint32_t window_id) override;
  void sleep_microseconds(std::uint32_t microseconds) override;
  void set_output_line_buffered() override;
  void write_output(std::string_view text) override;
  void write_error(std::string_view text) override;
  bool keep_polling() override { return true; }

 private:
  bool connect();
  void disconnect();

  XcbConnection connection_;
  X11Atoms atoms_;
  X11Watch watch_;
};

}  // namespace paneprobe
