#pragma once

// The windows of KDE Plasma (KWin on Wayland), through plasma window
// management (windows/kwin/plasma_windows.h).
//
// A window's id is KWin's internal window id. A number that names no such
// window is an Xwayland window's X11 id, followed through `xwayland` as on
// an X11 desktop (KWin is Xwayland's window manager and sets the same frame
// extents and states); who such a window is, is its X11 id in the run of
// the KWin connected to, as Xwayland restarts with KWin. The two ranges do not meet in practice:
// KWin counts its ids up from 1 and X11 ids start at 0x200000.
//
// A native Wayland window cannot tell its place, so its extents are relative
// to its content. Followed by its id (paneprobe, which reports frames), its
// content is the frame KWin gives it. Where KWin draws title bars and
// borders, the content lies inside that frame: the lists and the window at
// a point or with the focus place it on the window's surface as KWin's
// scripting tells it (windows/kwin/kwin_surfaces.h), asked once per source
// and only when a native window is described; when KWin's scripting does not
// answer, on the frame as well. The windows of an
// Xwayland application report screen coordinates and are described by X11
// itself: the lists and the window at a point or with the focus give them
// with their X11 id and client area (windows/kwin/kwin_scene.h).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "windows/kwin/kwin_surfaces.h"
#include "windows/kwin/plasma_windows.h"
#include "windows/window_source.h"

namespace desktop {

class KwinWindowSource : public WindowSource {
 public:
  // `xwayland`: Xwayland's X11 windows; null where there is no X display.
  explicit KwinWindowSource(std::unique_ptr<WindowSource> xwayland = nullptr)
      : xwayland_(std::move(xwayland)) {}

  // One attempt; false without a compositor that offers the protocol to
  // this program. Every query also tries once when not connected, so a
  // restarted compositor is picked up at the next one.
  bool connect() { return plasma_.connected() || plasma_.connect(); }
  bool reachable() override { return connect(); }

  std::vector<WindowFacts> windows() override;
  std::optional<WindowFacts> window(std::uint32_t id) override;
  std::optional<WindowFacts> window_at(std::int32_t x, std::int32_t y) override;
  std::optional<WindowFacts> focused_window() override;
  std::vector<WindowFacts> windows_of(std::uint32_t pid) override;

 private:
  // KWin's windows as KWin tells them, topmost first; empty when KWin does
  // not answer.
  std::vector<WindowFacts> scene();
  WindowFacts described(WindowFacts native);
  // The X11 windows of process `pid`, asked once: none for a native
  // Wayland application.
  const std::vector<WindowFacts>& x11_windows_of(std::uint32_t pid);
  // Every window's surface, asked of KWin at the first call.
  const std::vector<KwinSurface>& surfaces();

  PlasmaWindows plasma_;
  std::unique_ptr<WindowSource> xwayland_;
  std::map<std::uint32_t, std::vector<WindowFacts>> x11_windows_;
  std::optional<std::vector<KwinSurface>> surfaces_;
};

}  // namespace desktop
