#pragma once

// One window followed through KWin's plasma window management protocol, by
// the internal id under which KWin announces it (the id of the protocol's
// window event). KWin offers the protocol only to programs whose installed
// .desktop file names them (Exec=<absolute path>) and lists
// org_kde_plasma_window_management in X-KDE-Wayland-Interfaces; to others
// connect() fails.
//
// The compositor sends the window's state and geometry as they change, so a
// poll only reads the events that have arrived: it sends no request and does
// not wait. The virtual desktops are followed alongside (kwin/plasma_desktops.h).
// A window that is not there (yet, or any more) is bound again
// when KWin announces a window with its id.

#include <cstdint>
#include <optional>

#include "kwin/plasma_desktops.h"
#include "kwin/plasma_window_facts.h"
#include "platform.h"

struct wl_display;
struct wl_registry;
struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

namespace paneprobe {

// How long the compositor may take to answer a round trip.
inline constexpr int kCompositorAnswerMilliseconds = 1000;

class PlasmaWindows {
 public:
  PlasmaWindows() = default;
  ~PlasmaWindows() { disconnect(); }
  PlasmaWindows(const PlasmaWindows&) = delete;
  PlasmaWindows& operator=(const PlasmaWindows&) = delete;

  // Connects to $WAYLAND_DISPLAY and binds the window management global.
  // False, with nothing held, without a compositor, without the global or
  // without an answer in time.
  bool connect();
  bool connected() const { return display_ != nullptr; }
  void disconnect();

  // The window with this internal id, after the events that have arrived.
  // nullopt when no mapped window has the id, and when the connection broke
  // (connected() is then false).
  std::optional<WindowDescription> describe(std::uint32_t id);

  // Called from the protocol's listeners.
  void note_global(wl_registry* registry, std::uint32_t name, const char* interface,
                   std::uint32_t version);
  void note_announced(std::uint32_t id);
  PlasmaWindowFacts& followed_facts() { return facts_; }

 private:
  bool bind_window(std::uint32_t id);
  void release_window();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  org_kde_plasma_window_management* manager_ = nullptr;
  PlasmaDesktops desktops_;
  org_kde_plasma_window* window_ = nullptr;
  std::optional<std::uint32_t> followed_id_;
  PlasmaWindowFacts facts_;
  bool announced_again_ = false;  // KWin named the followed id after it was bound
};

}  // namespace paneprobe
