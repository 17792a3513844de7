/*
 * Prints the windows as one JSON object per line. run_window_list checks the argument count, then
 * the start error, then asks the platform for its windows. Each window goes through
 * format_list_line, which takes frame and visibility from window_state and passes title and app
 * through write_json_text. Messages go to write_error, so the output stays parseable.
 */
#include "window_list.h"

#include <cstdio>

#include "paneprobe.h"

namespace paneprobe {
namespace {

constexpr std::string_view kListUsageMessage = "usage: paneprobe --list\n";
constexpr std::string_view kNoListMessage =
    "paneprobe: the window system cannot be reached (DISPLAY, WAYLAND_DISPLAY, SWAYSOCK or the "
    "session bus), so its windows cannot be listed\n";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts text[at], or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The range of the second byte depends on the lead: E0 80 would begin an overlong form and ED A0
  // a surrogate, so both are refused here. Later bytes need just the continuation check.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII; F5 and above
  // would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length test must come first: it stops the evaluation before byte(1) can read past the end
  // of a cut sequence.
  if (text.size() - at < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(byte(i))) return 0;
  }
  return length;
}

void write_json_byte(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
  }
  if (byte < 0x20 || byte == 0x7F) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", byte);
    out += escape;
    return;
  }
  out += static_cast<char>(byte);
}

std::string format_number(double value) {
  // Room for the largest finite double, which has 309 digits before the point, plus sign, point
  // and two decimals.
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : "0.00";
}

}  // namespace

void write_json_text(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  for (std::size_t characters = 0; at < text.size() && characters < kLongestListedText;
       ++characters) {
    const std::size_t length = utf8_length(text, at);
    if (length == 0) {
      out += kReplacementCharacter;
      // Just one byte is skipped, so a cut E2 82 gives two replacement characters, and each counts
      // toward the limit.
      ++at;
    } else if (length == 1) {
      write_json_byte(out, static_cast<unsigned char>(text[at++]));
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  out += '"';
}

std::string format_list_line(const ListedWindow& window) {
  const WindowState state = window_state(window.description);
  if (!state.found) return {};
  std::string line = "{\"id\":" + std::to_string(window.id) + ",\"title\":";
  write_json_text(line, window.title);
  line += ",\"app\":";
  write_json_text(line, window.app);
  line += ",\"pid\":" + std::to_string(window.pid);
  line += window.focused ? ",\"focused\":true" : ",\"focused\":false";
  line += state.visible ? ",\"visible\":true" : ",\"visible\":false";
  line += ",\"x\":" + format_number(state.x) + ",\"y\":" + format_number(state.y);
  line += ",\"width\":" + format_number(state.width) + ",\"height\":" + format_number(state.height);
  line += "}\n";
  return line;
}

int run_window_list(int argc, const char* const /*argv*/[], TrackerPlatform& platform) {
  if (argc != 2) {
    platform.write_error(kListUsageMessage);
    return 2;
  }
  if (std::string error = platform.start_error(); !error.empty()) {
    platform.write_error(error);
    return 1;
  }
  std::optional<std::vector<ListedWindow>> windows = platform.list_windows();
  if (!windows) {
    platform.write_error(kNoListMessage);
    return 1;
  }
  // A window that is not found formats to an empty string, so writing it adds nothing to the
  // output.
  for (const ListedWindow& window : *windows) platform.write_output(format_list_line(window));
  return 0;
}

}  // namespace paneprobe
