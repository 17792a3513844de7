// The control protocol on tovra-voice's standard input: one command, "stop".
#pragma once

#include <string>
#include <string_view>

namespace tovra_voice {

// Strips white space and line breaks (Unicode category Z, U+0009..U+000D, U+0085)
// from both ends of the line and lower-cases it.
std::string normalizeControlLine(std::string_view line);

// Whether the line, normalised, is exactly "stop".
bool isStopCommand(std::string_view line);

}  // namespace tovra_voice
