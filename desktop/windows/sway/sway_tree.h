#pragma once

// What both tools read from sway's window tree (the GET_TREE reply).
//
// A window is a view: a container (con or floating_con) that shows an
// application's surface and so names its process. Its number is the
// container id; an Xwayland window may also be named by its X11 window id
// (when no container has that id). Frame: the container's rect, which holds
// the border, grown upward by the title bar (deco_rect) when sway draws one
// above it. Content: the client's surface (window_rect, inside rect); a
// native Wayland window knows nothing of its place, so its accessibility
// extents are relative to it, while Xwayland windows report screen
// coordinates themselves. Shown: sway's "visible" (false in the scratchpad
// and on hidden workspaces and tabs). sway reports no opacity and no
// stacking layer.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "windows/window_source.h"

namespace desktop {

struct SwayTree {
  // Topmost first: the shown floating windows above the tiled ones, each
  // group in reverse of the order sway draws it; then the hidden ones.
  std::vector<WindowFacts> windows;
  // The containers that hold other containers (splits, tabs): no window of
  // an application, but still followed by their number.
  std::vector<WindowFacts> containers;
};

// nullopt when the text is no tree.
std::optional<SwayTree> read_sway_tree(std::string_view tree_json);

// The window or container with this container id, else the window with this
// X11 id; null when there is none.
const WindowFacts* find_sway_window(const SwayTree& tree, std::uint32_t id);

}  // namespace desktop
