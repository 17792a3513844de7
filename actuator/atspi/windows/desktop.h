#pragma once

// The desktop as the accessibility service sees it: the accessibility bus,
// the X server (which window is where, which is active) and the AT-SPI
// applications met during this run, found by the process id of their windows.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "atspi/bus/dbus.h"
#include "atspi/bus/input_effects.h"
#include "atspi/tree/app.h"
#include "atspi/windows/desktop_windows.h"
#include "atspi/windows/window_mapping.h"

namespace tapdeck::atspi {

struct NodeRef {
  AtspiApp* app = nullptr;
  NodeData* node = nullptr;
  explicit operator bool() const { return node != nullptr; }
};

class AtspiDesktop {
 public:
  // Null when no accessibility bus answers. `windows` may be null (no window
  // system to ask): then nothing is found at a point and nothing has the focus.
  static std::unique_ptr<AtspiDesktop> connect(std::unique_ptr<DesktopWindows> windows,
                                               int timeout_ms);
  AtspiDesktop(const AtspiDesktop&) = delete;
  AtspiDesktop& operator=(const AtspiDesktop&) = delete;

  void set_timeout_ms(int timeout_ms);
  // No request to an application waits past `deadline_ms` (monotonic_ms()), but
  // in the run that turned the accessibility switch on, applications may still take until
  // they have published their windows. Infinity lifts the bound.
  void set_request_deadline(double deadline_ms);
  // Forgets the requests queued ahead and not sent yet, in every application.
  void drop_prefetches();

  // The deepest showing element at the screen point, in the topmost window there.
  NodeRef element_at(double x, double y);
  // The window of the topmost X window at the screen point, without a hit test in it;
  // nothing in the run that turned the switch on (its windows may still be filling: the
  // hit test waits for them) or when the window is not found.
  NodeRef window_at(double x, double y);
  // The application whose window is active, as its root element.
  NodeRef focused_application();
  // The active top-level window of `app`.
  NodeRef focused_window(AtspiApp& app);
  // The element holding the keyboard focus in the active window.
  NodeRef focused_element();

  // Before keys are posted: watches the application with the focus when its
  // toolkit acts on keys later. After: waits, bounded, for its answer.
  void watch_input_effects();
  void wait_for_input_effects();

  // Whether another window lies over `node` at the root point (x, y): another
  // application's, another of its own, or a popup that does not hold it
  // (an open menu over a toolbar button). False when that cannot be told.
  bool covered_at(AtspiApp& app, NodeData& node, double x, double y);

  // The window (a child of the application) that holds `node`; nothing for
  // the application itself.
  std::optional<std::string> top_level_of(AtspiApp& app, NodeData& node);
  // How the coordinates `app` reports for the top-level `window_path` map
  // to device pixels of the root window.
  std::optional<WindowMapping> window_mapping(AtspiApp& app, const std::string& window_path);
  // The same for the window that holds `node`.
  std::optional<WindowMapping> mapping_of(AtspiApp& app, NodeData& node);

 private:
  AtspiDesktop(std::unique_ptr<DesktopWindows> windows, PrivateConnection bus, int timeout_ms);
  AtspiApp* app_for_client(const ClientWindow& client);
  AtspiApp* app_for_pid(std::uint32_t pid);
  AtspiApp* known_app_for_pid(std::uint32_t pid);
  bool wait_for_new_applications();
  std::multimap<std::uint32_t, std::string>& names_by_pid();
  NodeData* frame_for_client(AtspiApp& app, const ClientWindow& client);
  WindowMapping mapping_for_client(AtspiApp& app, NodeData& window, const ClientWindow& client);
  std::optional<FrameExtents> own_shadow_margins(AtspiApp& app, NodeData& window,
                                                 const Extents& frame, const ClientWindow& client);
  NodeData* descend(AtspiApp& app, NodeData& frame, std::int32_t x, std::int32_t y);
  // The window of `client` and the element at a root point in it; nothing
  // when the window is not found.
  struct WindowHit {
    NodeData* frame = nullptr;
    NodeData* hit = nullptr;
  };
  WindowHit hit_in_client(AtspiApp& app, const ClientWindow& client, std::int32_t x,
                          std::int32_t y);
  // The same from a root point of the X window `client` shows `frame` in.
  NodeData* descend_from_client(AtspiApp& app, NodeData& frame, const ClientWindow& client,
                                std::int32_t x, std::int32_t y);
  std::optional<std::uint32_t> shown_window_of(AtspiApp& app, NodeData& node);
  NodeData* focused_in(AtspiApp& app, NodeData& window);
  NodeData* focused_candidate(AtspiApp& app, NodeData& window);
  NodeData* focused_by_walk(AtspiApp& app, NodeData& window);

  std::unique_ptr<DesktopWindows> windows_;  // X11, or the compositor on Wayland
  PrivateConnection bus_;
  int timeout_ms_;
  double request_deadline_ms_ = std::numeric_limits<double>::infinity();
  std::map<std::string, std::unique_ptr<AtspiApp>> apps_;
  std::optional<std::multimap<std::uint32_t, std::string>> names_by_pid_;
  // Until then applications may still be joining the bus (the switch was
  // just turned on); 0 when it was on already.
  double publish_deadline_ms_ = 0;
  // By application and window path; nothing for a window-relative window
  // that is shown in no X window of its own.
  std::map<std::pair<AtspiApp*, std::string>, std::optional<WindowMapping>> mappings_;
  // The window system's window each of them is shown in, where one was found.
  std::map<std::pair<AtspiApp*, std::string>, std::uint32_t> shown_in_;
  // Elements found by hit tests in this run, and their ancestors: after a
  // click the focus is usually there.
  std::vector<NodeRef> recent_hits_;
  std::unique_ptr<InputEffectsWatch> input_watch_;
  bool watched_acts_later_ = false;
};

}  // namespace tapdeck::atspi
