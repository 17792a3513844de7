#pragma once

// The platform interface of paneprobe: the one window query the logic makes,
// plus time and the standard streams. The logic receives a TrackerPlatform
// and never names a concrete backend. No operation throws; a query that
// cannot be answered reports "no description".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// The window's outer frame in global screen coordinates.
struct WindowBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// One window as the window system describes it. Each entry is missing when
// the description lacks it or holds something unusable; the logic then
// applies its own default.
struct WindowDescription {
  std::optional<WindowBounds> bounds;
  std::optional<bool> on_screen;
  std::optional<double> alpha;  // 0.0 transparent .. 1.0 opaque
  std::optional<double> layer;  // 0 for ordinary application windows
  // What tells this window from every other that may carry its number later:
  // a compositor counts its numbers from 1 again when it restarts, while a
  // window never outlives its compositor. Empty when the window system tells
  // nothing of the kind.
  std::string identity;
};

// One window of the desktop's list, as `paneprobe --list` tells it. Texts
// are as the desktop gave them (any bytes); pid is 0 when unknown.
struct ListedWindow {
  std::uint32_t id = 0;
  std::string title;
  std::string app;
  std::uint32_t pid = 0;
  bool focused = false;
  WindowDescription description;
};

struct TrackerPlatform {
  virtual ~TrackerPlatform() = default;

  // Describes the window with this number. nullopt when no window has the
  // number, or when the window system cannot be asked at all (the state is
  // then "not found"; the caller keeps polling).
  virtual std::optional<WindowDescription> describe_window(std::uint32_t window_id) = 0;

  // Why the window system cannot be followed at all (a desktop that needs a
  // component the user has not enabled), as one line; empty when it can.
  // Asked once, after the argument check. A window system that is merely
  // unreachable for now is no start error: its windows read as "not found".
  virtual std::string start_error() { return {}; }

  // The windows paneprobe could follow, topmost first, each described as
  // describe_window would describe it. nullopt when this platform cannot
  // list windows at all; a desktop unreachable for now lists none.
  virtual std::optional<std::vector<ListedWindow>> list_windows() { return std::nullopt; }

  virtual void sleep_microseconds(std::uint32_t microseconds) = 0;

  // Standard output in line-buffered mode, so each line reaches the host at once.
  virtual void set_output_line_buffered() = 0;
  virtual void write_output(std::string_view text) = 0;
  virtual void write_error(std::string_view text) = 0;

  // Asked before every poll. A real backend always answers true (the tool runs
  // until it is terminated); a fake answers false to end the loop in tests.
  virtual bool keep_polling() = 0;
};

}  // namespace paneprobe
