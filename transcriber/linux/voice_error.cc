/*
 * Fills both texts of an error: the bare message, and for "audio", 5, "lost" the line "audio error
 * 5: lost".
 */
#include "voice_error.h"

namespace tovra_voice {

VoiceError makeVoiceError(const std::string& domain, long code, const std::string& message) {
  VoiceError error;
  error.domain = domain;
  error.code = code;
  error.localizedDescription = message;
  error.description = domain + " error " + std::to_string(code) + ": " + message;
  return error;
}

}  // namespace tovra_voice
