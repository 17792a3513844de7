#pragma once

// Where KWin shows each window's own surface inside its frame. Plasma window
// management tells only the frame, title bar and borders included; a native
// window's accessibility extents are measured from its surface, which
// KWin's scripting tells (windows/kwin/kwin_surface_script.h) as each
// window's buffer geometry: inside the frame below the title bar where KWin
// draws the decorations, around the frame where the toolkit draws its own
// with a shadow. Pure functions, so the rules are tested without KWin.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windows/window_source.h"

namespace desktop {

struct KwinSurface {
  std::string uuid;  // KWin's internal id, as plasma window management names it
  ScreenRect frame;
  ScreenRect buffer;
};

// The script's report: one line per window, "<uuid> <frame x y w h>
// <buffer x y w h>". Lines that do not read so are left out.
std::vector<KwinSurface> parse_kwin_surfaces(std::string_view report);

// `native` (a window described by plasma window management, extents relative
// to its content) with its content on the surface: the buffer, and the
// shadows the toolkit draws around a frame that lies inside it.
WindowFacts placed_on_surface(WindowFacts native, const KwinSurface& surface);

}  // namespace desktop
