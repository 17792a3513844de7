#pragma once

// KWin's windows as the plasma window management protocol tells them, in
// KWin's stacking order, and an Xwayland window as X11 describes it. Kept
// apart from the protocol so that the choices are tested on their own.

#include <string_view>
#include <vector>

#include "windows/kwin/plasma_window_facts.h"
#include "windows/window_source.h"

namespace desktop {

// The mapped windows, topmost first. `stacking` names their uuids
// (';'-separated, bottom to top, as KWin sends them); windows it does not
// name go below, in their order.
std::vector<WindowFacts> kwin_scene(const std::vector<PlasmaWindowFacts>& windows,
                                    std::string_view stacking,
                                    const std::vector<std::string>& current_desktops);

// An Xwayland application reports screen coordinates, and its own X11
// window tells where its content is: `native` takes the X11 id, title and
// client area of its process's X11 window titled alike, else of the
// process's only one. `native` as it is when X11 names none.
WindowFacts described_by_x11(WindowFacts native, const std::vector<WindowFacts>& x11_of_process);

}  // namespace desktop
