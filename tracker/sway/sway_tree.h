#pragma once

// What paneprobe reads from sway's window tree (the GET_TREE reply).
//
// The window number is the container id of a view; an Xwayland window may
// also be named by its X11 window id (when no container has that id).
// Frame: the container's rect, which holds the border, grown upward by the
// title bar (deco_rect) when sway draws one above it. On screen: sway's
// "visible" (false in the scratchpad and on hidden workspaces and tabs).
// sway reports no opacity and no stacking layer: alpha and layer are left to
// paneprobe's defaults (opaque, layer 0).

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform.h"

namespace paneprobe {

// nullopt when the text is no tree or holds no such window.
std::optional<WindowDescription> describe_sway_window(std::string_view tree_json,
                                                      std::uint32_t window_id);

}  // namespace paneprobe
