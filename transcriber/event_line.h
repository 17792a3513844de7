// The one line format of tovra-voice's standard output:
// {"type":"<type>","text":"<escaped text>"}
#pragma once

#include <string>
#include <string_view>

namespace tovra_voice {

// Backslash, double quote and line feed become \\, \" and \n. The other control
// characters are escaped too (\t, \r, \u00xx), so that every line stays valid JSON
// and a carriage return cannot split it for a reader. Invalid UTF-8 becomes U+FFFD.
std::string escapeEventText(std::string_view text);

// The complete event line without its closing line feed; `type` is written as it is.
std::string formatEventLine(std::string_view type, std::string_view text);

}  // namespace tovra_voice
