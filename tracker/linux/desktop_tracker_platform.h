#pragma once

// paneprobe on a Linux desktop: the window query goes to the desktop's window
// source (desktop/windows), time and the standard streams to the process.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "windows/window_source.h"

namespace paneprobe {

// What paneprobe needs of a window, from what the desktop told.
WindowDescription describe_facts(const desktop::WindowFacts& facts);

class DesktopTrackerPlatform : public TrackerPlatform {
 public:
  explicit DesktopTrackerPlatform(std::unique_ptr<desktop::WindowSource> windows)
      : windows_(std::move(windows)) {}

  std::optional<WindowDescription> describe_window(std::uint32_t window_id) override;
  std::string start_error() override;
  // Defined in desktop_window_list.cc.
  std::optional<std::vector<ListedWindow>> list_windows() override;
  void sleep_microseconds(std::uint32_t microseconds) override;
  void set_output_line_buffered() override;
  void write_output(std::string_view text) override;
  void write_error(std::string_view text) override;
  bool keep_polling() override { return true; }

 private:
  std::unique_ptr<desktop::WindowSource> windows_;
};

}  // namespace paneprobe
