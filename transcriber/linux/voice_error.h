#pragma once

#include <string>

#include "platform.h"

namespace tovra_voice {

// An error whose description reads "<domain> error <code>: <message>", so that one
// line names where it came from, its number and its cause.
VoiceError makeVoiceError(const std::string& domain, long code, const std::string& message);

}  // namespace tovra_voice
