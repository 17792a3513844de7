/*
 * Answers polls from memory and records them: describe_window stamps each query with the virtual
 * clock that sleep_microseconds advances, and the count of queries so far picks the script entry.
 */
#include "sim/sim_tracker_platform.h"

namespace paneprobe {

std::vector<std::string> SimTrackerPlatform::output_lines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output_.size()) {
    std::size_t end = output_.find('\n', start);
    // Text after the last newline still becomes a line: for "a\nb" the second pass has start 2 and
    // end 2, so it adds "b" and start becomes 3.
    if (end == std::string::npos) end = output_.size() - 1;
    lines.push_back(output_.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

std::optional<WindowDescription> SimTrackerPlatform::describe_window(std::uint32_t window_id) {
  queries_.push_back({window_id, now_microseconds_});
  if (script_.empty()) return std::nullopt;
  std::size_t index = queries_.size() - 1;
  if (index >= script_.size()) index = script_.size() - 1;
  return script_[index];
}

void SimTrackerPlatform::sleep_microseconds(std::uint32_t microseconds) {
  now_microseconds_ += microseconds;
}

void SimTrackerPlatform::write_output(std::string_view text) {
  if (!line_buffered_) wrote_unbuffered_ = true;
  output_.append(text);
}

bool SimTrackerPlatform::keep_polling() {
  if (polls_started_ >= poll_limit_) return false;
  ++polls_started_;
  return true;
}

}  // namespace paneprobe
