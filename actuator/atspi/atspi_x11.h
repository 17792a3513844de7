#pragma once

// tapdeck's windows on X11 (and Xwayland's on a Wayland desktop): the desktop
// layer's X11 source, plus the two facts only X11 has, the root window's
// AT_SPI_BUS property and GTK's published frame extents, read over the same
// connection.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "atspi/source_windows.h"
#include "windows/x11/x11_window_source.h"

namespace tapdeck::atspi {

class X11Windows : public SourceWindows {
 public:
  // Null when no X display answers.
  static std::unique_ptr<X11Windows> open();

  std::optional<std::string> root_text_property(const char* name) override;
  std::optional<FrameExtents> gtk_frame_extents(std::uint32_t window) override;

 private:
  X11Windows(std::unique_ptr<desktop::X11WindowSource> source, desktop::X11WindowSource* x11)
      : SourceWindows(std::move(source)), x11_(x11) {}

  desktop::X11WindowSource* x11_;  // owned by the base
};

}  // namespace tapdeck::atspi
