#pragma once

// paneprobe's logic: argument check, one poll, the state rules, the decision
// to print and the window state line.

#include <cstdint>
#include <optional>
#include <string>

#include "platform.h"

namespace paneprobe {

inline constexpr std::uint32_t kPollIntervalMicroseconds = 100000;

struct WindowState {
  bool found = false;
  bool visible = false;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What the host has last been told; changes only when a line is printed.
struct PrintedState {
  bool any_printed = false;
  WindowState last;
};

// The window the number named when the window system first told who it
// is. Once another window answers to the number, the followed one is gone
// for good.
struct FollowedWindow {
  std::string identity;  // empty until a description tells one
  bool gone = false;
};

struct FollowState {
  FollowedWindow window;
  PrintedState printed;
};

// Accepts what strtoul in base 10 reads wholly, in 1..4294967295.
bool read_window_id(const char* text, std::uint32_t* window_id);

// Overwrites *out with the entry when there is one; otherwise leaves the
// caller's default in place.
void read_number(const std::optional<double>& entry, double* out);

// nullopt (no description) gives the all-false, all-zero state.
WindowState window_state(const std::optional<WindowDescription>& description);

bool state_changed(const PrintedState& printed, const WindowState& current);
std::string format_state_line(const WindowState& state);
void write_state_line(TrackerPlatform& platform, const WindowState& state);

// The description if it is of the followed window; nothing once another
// window answered to its number.
std::optional<WindowDescription> followed_description(std::optional<WindowDescription> description,
                                                      FollowedWindow* followed);

// Queries the window once and prints a line if the host must hear of it.
void poll_window(TrackerPlatform& platform, std::uint32_t window_id, FollowState* state);

// The whole program (`--list` as run_window_list): 2 after an argument error, 1 when the platform
// cannot follow windows at all; otherwise polls while the platform says so (for ever on a real one)
// and returns 0.
int run_paneprobe(int argc, const char* const argv[], TrackerPlatform& platform);

}  // namespace paneprobe
