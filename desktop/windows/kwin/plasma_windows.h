#pragma once

// KWin's windows through its plasma window management protocol. KWin offers
// the protocol only to programs whose installed .desktop file names them
// (Exec=<absolute path>) and lists org_kde_plasma_window_management in
// X-KDE-Wayland-Interfaces; to others connect() fails.
//
// A window object is asked for by the internal id under which KWin
// announces the window; from then on KWin sends its state, title, process
// and geometry as they change. Following one window (follow) thus sends no
// request once it is bound: a poll only reads the events that have arrived,
// without waiting. A window that is not there (yet, or any more) is bound
// again when KWin announces a window with its id. Listing every window
// (list) binds the ones announced since, and waits for KWin's answer. The
// virtual desktops are followed alongside (windows/kwin/plasma_desktops.h).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "windows/kwin/plasma_desktops.h"
#include "windows/kwin/plasma_window_facts.h"

struct wl_display;
struct wl_registry;
struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

namespace desktop {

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

  // The window with this internal id, after the events that have arrived;
  // valid until the next call. Null when the connection broke (connected()
  // is then false).
  const PlasmaWindowFacts* follow(std::uint32_t id);
  // Every window KWin announced, as it is now, in the order of their ids;
  // nullopt when KWin does not answer (the connection is then dropped).
  std::optional<std::vector<PlasmaWindowFacts>> list();
  // The uuid of the window with this internal id, when it was bound.
  const std::string* uuid_of(std::uint32_t id) const;
  // The uuids of the windows, bottom to top, ';'-separated.
  const std::string& stacking() const { return stacking_; }
  std::vector<std::string> current_desktops() const { return desktops_.current(); }
  // The KWin process connected to (windows/socket_peer.h).
  const std::string& run() const { return run_; }

  // Called from the protocol's listeners.
  struct Window {
    org_kde_plasma_window* proxy = nullptr;
    PlasmaWindowFacts facts;
    bool announced_again = false;  // KWin named its id after it was bound
  };
  void note_global(wl_registry* registry, std::uint32_t name, const char* interface,
                   std::uint32_t version);
  void note_announced(std::uint32_t id, const char* uuid);
  void note_stacking(const char* uuids) { stacking_ = uuids ? uuids : ""; }

 private:
  // Asks for the window object of `id` (again); KWin answers at the next
  // round trip.
  void bind_window(std::uint32_t id);
  bool bind_announced();
  bool roundtrip();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  org_kde_plasma_window_management* manager_ = nullptr;
  PlasmaDesktops desktops_;
  std::map<std::uint32_t, std::unique_ptr<Window>> windows_;
  // Announced and not bound yet, with their uuids.
  std::map<std::uint32_t, std::string> announced_;
  std::string stacking_;
  std::string run_;
  unsigned connections_ = 0;
  bool just_connected_ = false;  // the announcements were read by connect()
};

}  // namespace desktop
