#pragma once

// What one poll learns about an X11 window, and how that becomes the facts a
// window source tells: the frame the user sees, whether it is shown, its
// opacity and layer. Pure functions over plain numbers (atoms and window ids
// are uint32_t), so the rules are tested without an X server.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "windows/window_source.h"

namespace desktop {

// The layer a window type lives on; ordinary application windows are 0.
struct WindowTypeLayer {
  std::string_view atom_name;
  std::int32_t layer;
};

// clang-format off
inline constexpr WindowTypeLayer kWindowTypeLayers[] = {
    {"_NET_WM_WINDOW_TYPE_DESKTOP", -1000},
    {"_NET_WM_WINDOW_TYPE_NORMAL", 0},
    {"_NET_WM_WINDOW_TYPE_DIALOG", 0},
    {"_NET_WM_WINDOW_TYPE_UTILITY", 0},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", 0},
    {"_NET_WM_WINDOW_TYPE_SPLASH", 0},
    {"_NET_WM_WINDOW_TYPE_DOCK", 20},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", 25},
    {"_NET_WM_WINDOW_TYPE_MENU", 101},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", 101},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", 101},
    {"_NET_WM_WINDOW_TYPE_COMBO", 101},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", 200},
    {"_NET_WM_WINDOW_TYPE_DND", 500},
};
// clang-format on
inline constexpr std::int32_t kLayerBelow = -1;            // _NET_WM_STATE_BELOW
inline constexpr std::int32_t kLayerAbove = 3;             // _NET_WM_STATE_ABOVE
inline constexpr std::int32_t kLayerUnmanagedPopup = 101;  // override-redirect, no other type

// Atom ids on one connection (they differ between X servers).
struct X11Atoms {
  std::uint32_t frame_extents = 0;   // _NET_FRAME_EXTENTS
  std::uint32_t wm_state = 0;        // _NET_WM_STATE
  std::uint32_t state_hidden = 0;    // _NET_WM_STATE_HIDDEN
  std::uint32_t state_above = 0;     // _NET_WM_STATE_ABOVE
  std::uint32_t state_below = 0;     // _NET_WM_STATE_BELOW
  std::uint32_t window_opacity = 0;  // _NET_WM_WINDOW_OPACITY
  std::uint32_t window_type = 0;     // _NET_WM_WINDOW_TYPE
  // Atom and layer of each entry of kWindowTypeLayers.
  std::vector<std::pair<std::uint32_t, std::int32_t>> type_layers;
};

struct X11WindowFacts {
  // The window's inside origin on the root and its size, border excluded.
  std::int32_t root_x = 0;
  std::int32_t root_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t border_width = 0;
  bool viewable = false;  // mapped and every ancestor mapped
  bool override_redirect = false;
  std::vector<std::uint32_t> frame_extents;  // left, right, top, bottom as the WM set them
  std::vector<std::uint32_t> states;         // _NET_WM_STATE atoms
  std::vector<std::uint32_t> types;          // _NET_WM_WINDOW_TYPE atoms, preferred first
  std::optional<std::uint32_t> opacity;
  std::optional<std::uint32_t> frame_opacity;  // of the window manager's frame, if any
};

// The outer frame on the root, decorations and border included.
ScreenRect x11_window_frame(const X11WindowFacts& facts);
// The window's own inside on the root: where its toolkit measures from.
ScreenRect x11_window_content(const X11WindowFacts& facts);
std::int32_t x11_window_layer(const X11WindowFacts& facts, const X11Atoms& atoms);
// Whether the override-redirect flag decides the layer (no known type, no
// above/below state).
bool x11_layer_depends_on_override_redirect(const X11WindowFacts& facts, const X11Atoms& atoms);
std::optional<double> x11_window_alpha(const X11WindowFacts& facts);
// The facts of window `window` (its frame, content, state, opacity, layer).
WindowFacts describe_x11_window(std::uint32_t window, const X11WindowFacts& facts,
                                const X11Atoms& atoms);

}  // namespace desktop
