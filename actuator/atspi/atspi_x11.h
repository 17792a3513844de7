#pragma once

// What tapdeck asks the X server about windows for the accessibility
// service (see desktop_windows.h). XCB rather than Xlib: a window that
// vanishes between two requests yields an error value here, where Xlib's
// default handler would end the process.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atspi/desktop_windows.h"

namespace tapdeck::atspi {

// Application windows are the ones carrying WM_STATE, inside the window
// manager's frame; their ids are X window ids.
class X11Windows : public DesktopWindows {
 public:
  // Null when no X display can be opened.
  static std::unique_ptr<X11Windows> open();
  ~X11Windows() override;
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  // The topmost application window containing the root point (x, y).
  std::optional<ClientWindow> client_at(std::int32_t x, std::int32_t y) override;
  // The window that has the focus: _NET_ACTIVE_WINDOW, or the X input focus
  // where no window manager publishes one.
  std::optional<ClientWindow> active_client() override;
  // Every application window of process `pid`, in stacking order where known.
  std::vector<ClientWindow> clients_of(std::uint32_t pid) override;
  std::optional<FrameExtents> gtk_frame_extents(std::uint32_t window) override;
  // A text property of the root window (e.g. AT_SPI_BUS), when set.
  std::optional<std::string> root_text_property(const char* name) override;

 private:
  X11Windows(xcb_connection_t* connection, xcb_window_t root);
  xcb_atom_t atom(const char* name);
  std::optional<std::vector<std::uint8_t>> property(xcb_window_t window, xcb_atom_t property,
                                                    xcb_atom_t type);
  std::optional<std::uint32_t> cardinal_property(xcb_window_t window, const char* name,
                                                 xcb_atom_t type);
  bool has_wm_state(xcb_window_t window);
  std::optional<xcb_window_t> child_at(xcb_window_t window, std::int32_t x, std::int32_t y);
  std::optional<xcb_window_t> parent_of(xcb_window_t window);
  std::vector<xcb_window_t> children_of(xcb_window_t window);
  std::optional<xcb_window_t> client_below(xcb_window_t top);
  std::optional<xcb_window_t> client_above(xcb_window_t window);
  std::vector<xcb_window_t> client_list();
  std::optional<ClientWindow> describe(xcb_window_t window);
  std::string title_of(xcb_window_t window);

  xcb_connection_t* connection_;
  xcb_window_t root_;
};

}  // namespace tapdeck::atspi
