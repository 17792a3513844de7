#pragma once

// The accessibility backend's view of windows, read from the desktop's window
// source (desktop/windows). X11 keeps two facts of its own that no compositor
// has: the root window's AT_SPI_BUS property and GTK's published frame
// extents; they come from `x11` where there is an X server to ask.

#include <map>
#include <memory>

#include "atspi/windows/desktop_windows.h"
#include "windows/window_source.h"

namespace tapdeck::atspi {

ClientWindow client_window(const desktop::WindowFacts& facts);

class SourceWindows : public DesktopWindows {
 public:
  explicit SourceWindows(std::unique_ptr<desktop::WindowSource> windows,
                         std::unique_ptr<DesktopWindows> x11 = nullptr)
      : windows_(std::move(windows)), x11_(std::move(x11)) {}

  std::optional<ClientWindow> client_at(std::int32_t x, std::int32_t y) override;
  std::optional<ClientWindow> active_client() override;
  std::vector<ClientWindow> clients_of(std::uint32_t pid) override;
  std::optional<std::string> root_text_property(const char* name) override;
  std::optional<FrameExtents> gtk_frame_extents(std::uint32_t window) override;

 private:
  // Maps the window, keeping its shadows for the frame extents asked next.
  ClientWindow remember(const desktop::WindowFacts& facts);

  std::unique_ptr<desktop::WindowSource> windows_;
  std::unique_ptr<DesktopWindows> x11_;
  std::map<std::uint32_t, FrameExtents> shadows_;
};

}  // namespace tapdeck::atspi
