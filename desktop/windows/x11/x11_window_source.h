#pragma once

// The windows of an X server (X11, or Xwayland on a Wayland desktop), over
// XCB. Window ids are X window ids.
//
// The connection is opened on first use; when it is lost a query fails (no
// window) and the next one tries to connect again, so a restarted X server
// is picked up at the next poll. A server that does not answer within a
// second counts as lost too (kServerAnswerMilliseconds).
//
// window(id) follows one window: between calls the X server's events say
// what changed, so asking again about a window that did not change sends no
// request at all. It tells the frame (decorations included), whether the
// window is shown, its opacity and layer, and its content rectangle; it
// reads no process id or title. The other queries read the clients as the
// window manager arranges them, on demand, with process id, title and
// content rectangle but no frame.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "windows/window_source.h"
#include "windows/x11/x11_clients.h"
#include "windows/x11/x11_connector.h"
#include "windows/x11/x11_window_facts.h"
#include "windows/x11/x11_window_watch.h"
#include "windows/x11/xcb_handles.h"

namespace desktop {

class X11WindowSource : public WindowSource {
 public:
  // Connects now unless connected; false when no X server answers (within
  // the bound).
  bool connect();
  bool reachable() override { return connect(); }

  std::vector<WindowFacts> windows() override;
  std::optional<WindowFacts> window(std::uint32_t id) override;
  std::optional<WindowFacts> window_at(std::int32_t x, std::int32_t y) override;
  std::optional<WindowFacts> focused_window() override;
  std::vector<WindowFacts> windows_of(std::uint32_t pid) override;

  // What only X11 tells: GTK's published frame extents of a window, and a
  // text property of the root window (e.g. AT_SPI_BUS).
  std::optional<FrameExtents> gtk_frame_extents(std::uint32_t window);
  std::optional<std::string> root_text_property(const char* name);

 private:
  void disconnect();
  // The clients of a live connection, or null without one.
  X11Clients* clients();
  // Drops a connection that failed during a query.
  template <typename Result>
  Result checked(Result result);

  X11Connector connector_;
  XcbConnection connection_;
  X11Atoms atoms_;
  X11Watch watch_;
  std::optional<X11Clients> clients_;
};

}  // namespace desktop
