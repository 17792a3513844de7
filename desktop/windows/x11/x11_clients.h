#pragma once

// The application windows of an X server as a window manager arranges them:
// a client is the window carrying WM_STATE, inside the manager's frame (or a
// top-level window itself where no manager runs). Read on demand, each
// reply bounded as every wait of this library; a window that vanishes
// between two requests reads as absent.

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "windows/window_source.h"

namespace desktop {

// The invisible margins (shadow, resize borders) that a toolkit drawing its
// own decorations leaves around the window inside its X window.
struct FrameExtents {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

class X11Clients {
 public:
  X11Clients(xcb_connection_t* connection, xcb_window_t root)
      : connection_(connection), root_(root) {}

  // The topmost client containing the root point (x, y).
  std::optional<WindowFacts> client_at(std::int32_t x, std::int32_t y);
  // The client with the focus: _NET_ACTIVE_WINDOW, or the X input focus
  // where no window manager publishes one.
  std::optional<WindowFacts> active_client();
  // Every client, topmost first, with its class; with `pid`, only that process's.
  std::vector<WindowFacts> clients(std::optional<std::uint32_t> pid = std::nullopt);
  // Its process id, title and the placement of its inside on the root.
  std::optional<WindowFacts> describe(xcb_window_t window);

  std::optional<FrameExtents> gtk_frame_extents(xcb_window_t window);
  // A text property of the root window (e.g. AT_SPI_BUS), when set.
  std::optional<std::string> root_text_property(const char* name);

  // The property's bytes; nullopt when the window has no such property.
  std::optional<std::vector<std::uint8_t>> property(xcb_window_t window, xcb_atom_t property,
                                                    xcb_atom_t type);
  // Interned once per connection.
  xcb_atom_t atom(const char* name);

 private:
  std::optional<std::uint32_t> cardinal_property(xcb_window_t window, const char* name,
                                                 xcb_atom_t type);
  bool has_wm_state(xcb_window_t window);
  std::optional<xcb_window_t> child_at(xcb_window_t window, std::int32_t x, std::int32_t y);
  std::optional<xcb_window_t> client_below(xcb_window_t top);
  std::optional<xcb_window_t> client_above(xcb_window_t window);
  std::vector<xcb_window_t> client_list();
  std::string title_of(xcb_window_t window);
  std::string class_of(xcb_window_t window);

  xcb_connection_t* connection_;
  xcb_window_t root_;
  std::map<std::string, xcb_atom_t> atoms_;
};

// The parent of `window`, and its children bottom to top, from one tree query.
struct X11Tree {
  xcb_window_t parent = XCB_NONE;
  std::vector<xcb_window_t> children;
};
std::optional<X11Tree> read_x11_tree(xcb_connection_t* connection, xcb_window_t window);

// The window the root's _NET_ACTIVE_WINDOW names (XCB_NONE when it names
// none); nullopt when the property is not set.
std::optional<xcb_window_t> net_active_window(X11Clients& clients, xcb_window_t root);
// The X input focus; nullopt when no window has it (none, the root, or
// whatever is under the pointer).
std::optional<xcb_window_t> input_focus(xcb_connection_t* connection, xcb_window_t root);

}  // namespace desktop
