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

// For a log line: the same conversion of invalid UTF-8 and the same escapes of
// control characters (DEL included, and the Unicode line breaks U+0085, U+2028 and
// U+2029 as \u escapes), so that a value such as the language cannot
// break the line or carry raw bytes; backslash and double quote stay as they are.
std::string escapeLogText(std::string_view text);

// The complete event line without its closing line feed; `type` is written as it is.
std::string formatEventLine(std::string_view type, std::string_view text);

}  // namespace tovra_voice
