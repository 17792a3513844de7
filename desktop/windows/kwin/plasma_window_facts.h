#pragma once

// What KWin's plasma window management tells about one window, and how that
// becomes the facts both tools read. Pure functions over plain numbers, so
// the rules are tested without a compositor.
//
// Frame: the geometry event's rectangle, KWin's frame geometry: it holds the
// server-side decorations (title bar, borders) and no client-side shadow,
// the same frame the X11 source reports (client area plus
// _NET_FRAME_EXTENTS). Content: the protocol (up to version 16) tells no
// client geometry, so here it is that frame, which is right only where KWin
// draws no title bar; the window source places it on the window's surface
// where KWin's scripting tells that (windows/kwin/kwin_surfaces.h). Shown:
// not minimized, not shaded (KWin hides the client area of a shaded window,
// as X11 unmaps it) and on a current virtual desktop (KWin hides the
// others' windows, as X11 unmaps them); when the desktops are unknown, the
// window counts as on one. Layer: the state's keep-above and keep-below flags give the layers
// the X11 source gives _NET_WM_STATE_ABOVE and _NET_WM_STATE_BELOW. KWin
// reports no opacity: it is left to the tools' default (opaque).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "windows/window_source.h"

namespace desktop {

// Bits of org_kde_plasma_window's state.
inline constexpr std::uint32_t kPlasmaActive = 1u << 0;
inline constexpr std::uint32_t kPlasmaMinimized = 1u << 1;
inline constexpr std::uint32_t kPlasmaKeepAbove = 1u << 4;
inline constexpr std::uint32_t kPlasmaKeepBelow = 1u << 5;
inline constexpr std::uint32_t kPlasmaOnAllDesktops = 1u << 6;
inline constexpr std::uint32_t kPlasmaShaded = 1u << 14;

inline constexpr std::int32_t kPlasmaLayerAbove = 3;
inline constexpr std::int32_t kPlasmaLayerBelow = -1;

struct PlasmaWindowFacts {
  std::uint32_t id = 0;  // KWin's internal window id
  std::string uuid;      // empty before version 13
  std::uint32_t state = 0;
  std::optional<ScreenRect> geometry;  // none until the first geometry event
  std::uint32_t pid = 0;
  std::string title;
  std::string app_id;
  bool unmapped = false;              // closed: no window has the id any more
  std::vector<std::string> desktops;  // the virtual desktops it entered and has not left
};

// What tells the window from those that get its id from a restarted KWin
// (KWin counts ids from 1 each time it starts): its uuid, which KWin makes
// anew for every window; before protocol version 13, which tells none, its
// id in `run`, the KWin process (windows/socket_peer.h).
std::string plasma_window_identity(const PlasmaWindowFacts& facts, const std::string& run);

// nullopt once the window is unmapped. current_desktops: the ids of the
// current virtual desktops, empty when unknown.
std::optional<WindowFacts> describe_plasma_window(const PlasmaWindowFacts& facts,
                                                  const std::vector<std::string>& current_desktops);

}  // namespace desktop
