#pragma once

// The accessibility service's window system on KDE Plasma: KWin's windows,
// their frames, processes, titles, states and stacking order through the
// plasma window management protocol, which KWin offers only to programs
// that an installed .desktop file names (as it does fake input). A native
// Wayland window cannot tell its place, so its AT-SPI extents are relative
// to it: it is marked window_relative and placed by the frame KWin gives it
// (GTK 4 reports extents relative to that frame; GTK 3 and Qt 5 take KWin's
// decorations and have no margins of their own). The windows of an
// Xwayland (X11) application report screen coordinates and are described by
// X11 itself.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atspi/desktop_windows.h"
#include "kwin/kwin_scene.h"

struct wl_display;
struct wl_registry;
struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

namespace tapdeck {

class KwinWindows : public atspi::DesktopWindows {
 public:
  // Null when there is no compositor or it does not offer the protocol.
  // `xwayland`: the X11 windows of Xwayland, when there is an X display.
  static std::unique_ptr<KwinWindows> open(std::unique_ptr<atspi::DesktopWindows> xwayland);
  ~KwinWindows() override;
  KwinWindows(const KwinWindows&) = delete;
  KwinWindows& operator=(const KwinWindows&) = delete;

  std::optional<atspi::ClientWindow> client_at(std::int32_t x, std::int32_t y) override;
  std::optional<atspi::ClientWindow> active_client() override;
  std::vector<atspi::ClientWindow> clients_of(std::uint32_t pid) override;
  std::optional<std::string> root_text_property(const char* name) override;
  std::optional<atspi::FrameExtents> gtk_frame_extents(std::uint32_t window) override;

  // What the protocol's events fill in (public for the C listeners).
  struct Entry {
    org_kde_plasma_window* proxy = nullptr;
    KwinWindow window;
  };
  struct State {
    wl_registry* registry = nullptr;
    org_kde_plasma_window_management* manager = nullptr;
    std::uint32_t manager_version = 0;
    std::vector<std::unique_ptr<Entry>> entries;
    std::string stacking;
  };

 private:
  KwinWindows(wl_display* display, std::unique_ptr<State> state,
              std::unique_ptr<atspi::DesktopWindows> xwayland)
      : display_(display), state_(std::move(state)), xwayland_(std::move(xwayland)) {}
  // The windows as they are now, bottom to top; empty when KWin does not answer.
  std::vector<KwinWindow> read_scene();
  // The X11 description of an Xwayland window; `window` as it is otherwise.
  atspi::ClientWindow described(const atspi::ClientWindow& window);
  // The X11 windows of process `pid`: none for a native Wayland application.
  const std::vector<atspi::ClientWindow>& x11_windows_of(std::uint32_t pid);

  wl_display* display_;
  std::unique_ptr<State> state_;
  std::unique_ptr<atspi::DesktopWindows> xwayland_;
  std::map<std::uint32_t, std::vector<atspi::ClientWindow>> x11_windows_;
};

}  // namespace tapdeck
