#pragma once

// What a desktop says about its top-level windows, read the same way by
// paneprobe (one window followed by its number) and tapdeck (the window under
// a point, the focused one, and where a window's content sits so that its
// accessibility extents can be placed on the screen). Each desktop answers
// from its own window system: X11, sway's IPC, KWin's plasma window
// management, our GNOME Shell extension. No call throws or waits longer than
// the source's own bound; a desktop that cannot be asked reads as no windows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// A rectangle in global screen coordinates.
struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool contains(std::int32_t px, std::int32_t py) const {
    return px >= x && py >= y && px < static_cast<std::int64_t>(x) + width &&
           py < static_cast<std::int64_t>(y) + height;
  }
};

// How far each edge of one rectangle lies inside another.
struct EdgeInsets {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

// One top-level window. A fact the desktop does not tell is left empty; the
// tools apply their own defaults.
struct WindowFacts {
  std::uint32_t id = 0;      // the number paneprobe follows on this desktop
  std::uint32_t x11_id = 0;  // the X11 window id of an X11 or Xwayland window, else 0
  std::uint32_t pid = 0;     // 0 when the window names no process
  std::string title;
  std::string app_id;  // X11 WM_CLASS class, or the Wayland app id
  // What tells this window from every other window that carries its id now
  // or later, in this run of the desktop or a later one (a restarted
  // compositor counts its ids from 1 again); empty where the source tells
  // nothing of the kind.
  std::string identity;

  // The outer frame, decorations included: what paneprobe reports.
  std::optional<ScreenRect> frame;
  // Where the client's own surface lies: the rectangle its toolkit measures
  // accessibility extents from when it reports them window-relative.
  ScreenRect content;
  // Its application reports extents relative to `content`, whatever its
  // toolkit: a native Wayland window knows nothing of its place.
  bool content_relative = false;
  // The shadows a client drawing its own decorations puts around its frame:
  // from the edges of `content` in to `frame`, when the desktop knows both.
  std::optional<EdgeInsets> shadows;

  std::optional<bool> shown;  // mapped, on a current workspace, not minimized
  std::optional<bool> minimized;
  std::optional<double> opacity;      // 0.0 transparent .. 1.0 opaque
  std::optional<std::int32_t> layer;  // 0 for ordinary application windows
  bool focused = false;
};

class WindowSource {
 public:
  virtual ~WindowSource() = default;

  // Every application window, topmost first.
  virtual std::vector<WindowFacts> windows() = 0;
  // One window by its id; nullopt when no window has it or the desktop
  // cannot be asked now. A follower asks this on every poll: a source that
  // hears the desktop's change notices answers from what it kept while
  // nothing changed.
  virtual std::optional<WindowFacts> window(std::uint32_t id) = 0;

  // The topmost shown window containing the screen point.
  virtual std::optional<WindowFacts> window_at(std::int32_t x, std::int32_t y);
  // The window with the keyboard focus.
  virtual std::optional<WindowFacts> focused_window();
  // The windows of one process, topmost first.
  virtual std::vector<WindowFacts> windows_of(std::uint32_t pid);

  // Why this desktop's windows cannot be read at all (a component the user
  // has not enabled), as one line; empty when they can. A desktop that is
  // merely unreachable for now is no such error.
  virtual std::string start_error() { return {}; }
  // Whether the desktop can be asked now, connecting when not connected: an
  // empty list then means no windows rather than no desktop.
  virtual bool reachable() { return true; }
};

}  // namespace desktop
