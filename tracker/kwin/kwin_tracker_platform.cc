#include "kwin/kwin_tracker_platform.h"

namespace paneprobe {

std::optional<WindowDescription> KwinTrackerPlatform::describe_window(std::uint32_t window_id) {
  // One connection attempt per poll, as on X11: a restarted compositor is
  // picked up at the next poll.
  if (!plasma_.connected()) plasma_.connect();
  std::optional<WindowDescription> native = plasma_.describe(window_id);
  if (native) return native;
  return xwayland_.describe_window(window_id);
}

void KwinTrackerPlatform::sleep_microseconds(std::uint32_t microseconds) {
  xwayland_.sleep_microseconds(microseconds);
}

void KwinTrackerPlatform::set_output_line_buffered() {
  xwayland_.set_output_line_buffered();
}

void KwinTrackerPlatform::write_output(std::string_view text) {
  xwayland_.write_output(text);
}

void KwinTrackerPlatform::write_error(std::string_view text) {
  xwayland_.write_error(text);
}

}  // namespace paneprobe
