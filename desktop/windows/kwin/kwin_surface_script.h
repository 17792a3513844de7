#pragma once

// Asks KWin where every window's surface and frame are, through its
// scripting interface on the session bus (org.kde.kwin.Scripting): a small
// script, loaded from a private temporary file, calls this connection back
// with its report and is unloaded at once. KWin 5.27's scripts see each
// window's frameGeometry and bufferGeometry (no client geometry yet). About
// 5 ms a run on an idle KWin (loading, running, unloading); the answer to
// `run` comes after the script ran, so the report is in by then.

#include <optional>
#include <string>

namespace desktop {

// The script's report (windows/kwin/kwin_surfaces.h reads it); nullopt
// without a session bus, without KWin's scripting, or without an answer
// within timeout_ms.
std::optional<std::string> read_kwin_surface_report(int timeout_ms);

}  // namespace desktop
