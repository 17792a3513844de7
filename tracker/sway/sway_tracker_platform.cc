/*
 * Polls sway for one window: read_tree fills reply_, and describe_window turns it into a
 * description, kept together with the tree and id it came from.
 */
#include "sway/sway_tracker_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sway/sway_tree.h"

namespace paneprobe {

bool SwayTrackerPlatform::read_tree() {
  if (!ipc_.connected() && !ipc_.connect(std::getenv("SWAYSOCK"))) return false;
  return ipc_.request(kSwayGetTree, {}, &reply_);
}

std::optional<WindowDescription> SwayTrackerPlatform::describe_window(std::uint32_t window_id) {
  if (!read_tree()) {
    // Forgetting the tree makes the next non-empty reply be parsed afresh instead of matched with
    // one from before the failure.
    last_tree_.clear();
    return std::nullopt;
  }
  if (reply_ == last_tree_ && last_id_ == window_id) return last_description_;
  last_description_ = describe_sway_window(reply_, window_id);
  last_id_ = window_id;
  // Swapping keeps the parsed text for the next comparison without a copy; reply_ gets the older
  // text, which matters to nobody.
  last_tree_.swap(reply_);
  return last_description_;
}

void SwayTrackerPlatform::sleep_microseconds(std::uint32_t microseconds) {
  timespec remaining{static_cast<time_t>(microseconds / 1000000),
                     static_cast<long>(microseconds % 1000000) * 1000};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void SwayTrackerPlatform::set_output_line_buffered() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void SwayTrackerPlatform::write_output(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void SwayTrackerPlatform::write_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace paneprobe
