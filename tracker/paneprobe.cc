/*
 * Follows one window by its number and writes a JSON line when its state has changed enough to
 * tell. run_paneprobe checks the arguments, then the start error, then loops; each poll_window
 * call passes a description through followed_description and window_state and prints if
 * state_changed agrees. FollowState is the only memory between polls: the identity first told, the
 * gone flag and the last printed state.
 */
#include "paneprobe.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "window_list.h"

namespace paneprobe {
namespace {

constexpr std::string_view kUsageMessage = "usage: paneprobe <window-id>\n";
constexpr std::string_view kInvalidIdMessage = "invalid window id\n";
// The largest value a std::uint32_t holds, so the cast in read_window_id loses nothing.
constexpr unsigned long kLargestWindowId = 4294967295UL;
constexpr double kSmallestFoundSize = 1.0;
constexpr double kSmallestVisibleAlpha = 0.01;
constexpr double kMoveThreshold = 0.5;

const char* json_bool(bool value) {
  return value ? "true" : "false";
}

// isspace in the C locale, which strtoul skips; paneprobe never changes its locale.
bool is_c_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The threshold itself counts: 10 to 10.5 is a move, 10 to 10.4375 is not. A NaN difference
// compares false and so is no move.
bool moved_enough(double last, double current) {
  return std::fabs(current - last) >= kMoveThreshold;
}

}  // namespace

bool read_window_id(const char* text, std::uint32_t* window_id) {
  // strtoul would take a minus sign and negate in unsigned arithmetic, so that
  // "-18446744073709551615" named window 1: only white space and '+' may come first.
  const char* sign = text;
  while (is_c_space(*sign)) ++sign;
  if (*sign == '-') return false;
  char* end = nullptr;
  // errno is deliberately ignored: an overflow reads as ULONG_MAX and fails
  // the range test below.
  unsigned long value = std::strtoul(text, &end, 10);
  // Rejects whatever follows the digits: "42 " stops at the space and "0x2A" at the x. An empty
  // text gets past this line, since end then points at its terminator, and fails below as 0.
  if (end == nullptr || *end != '\0') return false;
  if (value < 1 || value > kLargestWindowId) return false;
  *window_id = static_cast<std::uint32_t>(value);
  return true;
}

void read_number(const std::optional<double>& entry, double* out) {
  if (entry) *out = *entry;
}

WindowState window_state(const std::optional<WindowDescription>& description) {
  WindowState state;
  if (!description) return state;
  if (description->bounds) {
    // Copied even when the window is too small to be found, so a 1 by 200 window reports found
    // false together with its real size.
    const WindowBounds& bounds = *description->bounds;
    state.x = bounds.x;
    state.y = bounds.y;
    state.width = bounds.width;
    state.height = bounds.height;
    state.found = bounds.width > kSmallestFoundSize && bounds.height > kSmallestFoundSize;
  }
  // A missing on_screen entry hides the window, while a missing alpha or layer lets it show: a
  // source must say that a window is on screen, but need not know the other two.
  bool on_screen = description->on_screen.value_or(false);
  double alpha = 1.0;
  double layer = 0;
  read_number(description->alpha, &alpha);
  read_number(description->layer, &layer);
  state.visible = state.found && on_screen && alpha > kSmallestVisibleAlpha && layer == 0;
  return state;
}

bool state_changed(const PrintedState& printed, const WindowState& current) {
  if (!printed.any_printed) return true;
  // Compared with the last printed state, not the last poll. Steps of 0.125 thus add up and print
  // at 0.5; measured from poll to poll they would stay silent.
  const WindowState& last = printed.last;
  return current.found != last.found || current.visible != last.visible ||
         moved_enough(last.x, current.x) || moved_enough(last.y, current.y) ||
         moved_enough(last.width, current.width) || moved_enough(last.height, current.height);
}

std::string format_state_line(const WindowState& state) {
  static constexpr char kFormat[] =
      "{\"found\":%s,\"visible\":%s,\"x\":%.2f,\"y\":%.2f,\"width\":%.2f,\"height\":%.2f}\n";
  // Sized by a first pass: "%.2f" of a huge double has hundreds of digits.
  int length = std::snprintf(nullptr, 0, kFormat, json_bool(state.found), json_bool(state.visible),
                             state.x, state.y, state.width, state.height);
  if (length < 0) return std::string();
  // One byte more than the text, because snprintf ends it with a NUL within the given size.
  // Without it the newline would be cut off; the resize below drops the NUL again.
  std::string line(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(line.data(), line.size(), kFormat, json_bool(state.found), json_bool(state.visible),
                state.x, state.y, state.width, state.height);
  line.resize(static_cast<std::size_t>(length));
  return line;
}

void write_state_line(TrackerPlatform& platform, const WindowState& state) {
  platform.write_output(format_state_line(state));
}

std::optional<WindowDescription> followed_description(std::optional<WindowDescription> description,
                                                      FollowedWindow* followed) {
  if (followed->gone || !description) return std::nullopt;
  if (followed->identity.empty()) {
    // Stores an empty identity as readily as a real one, so a window that tells none comes back to
    // this branch on the next poll and is followed by number alone.
    followed->identity = description->identity;
  } else if (description->identity != followed->identity) {
    // Nothing resets this flag. An empty identity after a real one also differs and ends up here.
    followed->gone = true;
    return std::nullopt;
  }
  return description;
}

void poll_window(TrackerPlatform& platform, std::uint32_t window_id, FollowState* state) {
  // A window gone for good is not asked about again.
  std::optional<WindowDescription> description;
  if (!state->window.gone) description = platform.describe_window(window_id);
  WindowState current = window_state(followed_description(std::move(description), &state->window));
  PrintedState& printed = state->printed;
  if (!state_changed(printed, current)) return;
  write_state_line(platform, current);
  printed.last = current;
  printed.any_printed = true;
}

int run_paneprobe(int argc, const char* const argv[], TrackerPlatform& platform) {
  // Tested before the argument count, so that arguments after --list reach run_window_list.
  if (argc >= 2 && std::string_view(argv[1]) == "--list") {
    return run_window_list(argc, argv, platform);
  }
  if (argc != 2) {
    platform.write_error(kUsageMessage);
    return 2;
  }
  std::uint32_t window_id = 0;
  if (!read_window_id(argv[1], &window_id)) {
    platform.write_error(kInvalidIdMessage);
    return 2;
  }
  if (std::string error = platform.start_error(); !error.empty()) {
    platform.write_error(error);
    return 1;
  }
  // Set before the first write, so that the first line reaches the host at once too.
  platform.set_output_line_buffered();
  FollowState state;
  while (platform.keep_polling()) {
    poll_window(platform, window_id, &state);
    // Sleeps after each poll, the last one included, so the period is the interval plus the time
    // the poll took.
    platform.sleep_microseconds(kPollIntervalMicroseconds);
  }
  return 0;
}

}  // namespace paneprobe
