#pragma once

// What tapdeck asks the X server about windows for the accessibility
// service: AT-SPI has no usable stacking order, so the window under a point
// and the active window come from X and are then matched to their AT-SPI
// application by process id and title. XCB rather than Xlib: a window that
// vanishes between two requests yields an error value here, where Xlib's
// default handler would end the process.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tapdeck::atspi {

// A top-level application window (the one carrying WM_STATE, inside the
// window manager's frame).
struct ClientWindow {
  xcb_window_t window = XCB_NONE;
  std::uint32_t pid = 0;  // 0 when the window names no process
  std::string title;
  std::int32_t root_x = 0;  // root coordinates of the window's top-left corner
  std::int32_t root_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The invisible margins (shadow, resize borders) that a toolkit drawing its
// own decorations leaves around the window inside its X window.
struct FrameExtents {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

class X11Windows {
 public:
  // Null when no X display can be opened.
  static std::unique_ptr<X11Windows> open();
  ~X11Windows();
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  // The topmost application window containing the root point (x, y).
  std::optional<ClientWindow> client_at(std::int32_t x, std::int32_t y);
  // The window that has the focus: _NET_ACTIVE_WINDOW, or the X input focus
  // where no window manager publishes one.
  std::optional<ClientWindow> active_client();
  // Every application window of process `pid`, in stacking order where known.
  std::vector<ClientWindow> clients_of(std::uint32_t pid);
  // The _GTK_FRAME_EXTENTS of `window`, when GTK published them (it does
  // where a compositor draws its shadows).
  std::optional<FrameExtents> gtk_frame_extents(xcb_window_t window);
  // A text property of the root window (e.g. AT_SPI_BUS), when set.
  std::optional<std::string> root_text_property(const char* name);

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
