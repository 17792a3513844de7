#pragma once

// paneprobe on sway: windows are sway containers, read from the window tree
// over $SWAYSOCK. sway sends no event when a window is moved or resized by a
// command or by the user's pointer, so every poll asks for the tree; the
// reply is parsed only when its bytes differ from the last one, so a poll in
// which nothing on the desktop changed costs one exchange on the socket and
// a comparison. A lost connection reads as "not found" and is opened again
// at the next poll.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform.h"
#include "sway/sway_ipc.h"

namespace paneprobe {

class SwayTrackerPlatform : public TrackerPlatform {
 public:
  std::optional<WindowDescription> describe_window(std::uint32_t window_id) override;
  void sleep_microseconds(std::uint32_t microseconds) override;
  void set_output_line_buffered() override;
  void write_output(std::string_view text) override;
  void write_error(std::string_view text) override;
  bool keep_polling() override { return true; }

 private:
  bool read_tree();

  SwayIpc ipc_;
  std::string reply_;
  std::string last_tree_;
  std::optional<std::uint32_t> last_id_;
  std::optional<WindowDescription> last_description_;
};

}  // namespace paneprobe
