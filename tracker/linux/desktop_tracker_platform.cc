/*
 * Answers the tracker's window queries by asking the desktop's window source and translating its
 * facts into a WindowDescription. A window the source cannot tell of stays nullopt on the way
 * through, and start errors gain the program's prefix. Sleeping and text output go straight to the
 * process's clock and standard streams.
 */
#include "linux/desktop_tracker_platform.h"

#include <time.h>

#include <cerrno>
#include <cstdio>

namespace paneprobe {

WindowDescription describe_facts(const desktop::WindowFacts& facts) {
  WindowDescription description;
  // Without a frame the bounds stay unset, so a missing frame is not mistaken for a window of size
  // zero.
  if (facts.frame) {
    const desktop::ScreenRect& frame = *facts.frame;
    description.bounds =
        WindowBounds{static_cast<double>(frame.x), static_cast<double>(frame.y),
                     static_cast<double>(frame.width), static_cast<double>(frame.height)};
  }
  description.on_screen = facts.shown;
  description.alpha = facts.opacity;
  if (facts.layer) description.layer = static_cast<double>(*facts.layer);
  description.identity = facts.identity;
  return description;
}

std::optional<WindowDescription> DesktopTrackerPlatform::describe_window(std::uint32_t window_id) {
  std::optional<desktop::WindowFacts> facts = windows_->window(window_id);
  if (!facts) return std::nullopt;
  return describe_facts(*facts);
}

std::string DesktopTrackerPlatform::start_error() {
  std::string error = windows_->start_error();
  // No error stays an empty string; adding the prefix would turn it into a message.
  return error.empty() ? error : "paneprobe: " + error + "\n";
}

void DesktopTrackerPlatform::sleep_microseconds(std::uint32_t microseconds) {
  // 1500000 microseconds split into 1 s and 500000000 ns; nanosleep rejects a nanosecond part of a
  // full second or more.
  timespec remaining{static_cast<time_t>(microseconds / 1000000),
                     static_cast<long>(microseconds % 1000000) * 1000};
  // After a signal, nanosleep has written the unslept time back, so the loop resumes the wait
  // instead of restarting it.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void DesktopTrackerPlatform::set_output_line_buffered() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void DesktopTrackerPlatform::write_output(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void DesktopTrackerPlatform::write_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace paneprobe
