#pragma once

#include "platform.h"

namespace tovra_voice {

// What the microphone delivers and the recognizer decodes: 16 kHz mono signed 16-bit.
inline constexpr AudioFormat kCaptureFormat{16000, 1, AudioSampleKind::Int16};

inline bool isCaptureFormat(const AudioFormat& format) {
  return format.sampleRate == kCaptureFormat.sampleRate &&
         format.channelCount == kCaptureFormat.channelCount &&
         format.sampleKind == kCaptureFormat.sampleKind;
}

}  // namespace tovra_voice
