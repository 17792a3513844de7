#pragma once

// `paneprobe --list`: one line per window paneprobe could follow, topmost
// first, with the same frame and visibility a `paneprobe ID` line gives.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform.h"

namespace paneprobe {

// Titles and application ids are cut to this many characters (code points).
inline constexpr std::size_t kLongestListedText = 512;

// Appends `text` as a JSON string literal, quotes included: control
// characters escaped, each byte that is not part of well-formed UTF-8
// replaced by U+FFFD, and the text cut after kLongestListedText characters.
void write_json_text(std::string& out, std::string_view text);

// The window's line, newline included; empty when paneprobe would report the
// window as not found (no frame, or 1 pixel or less), which is not listed.
std::string format_list_line(const ListedWindow& window);

// The whole of `paneprobe --list ...`: 2 after an argument error, 1 when the
// windows cannot be listed, else 0 after printing the lines.
int run_window_list(int argc, const char* const argv[], TrackerPlatform& platform);

}  // namespace paneprobe
