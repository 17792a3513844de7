#include "linux_recognition_request.h"

#include "linux_audio_format.h"

namespace tovra_voice {

void LinuxRecognitionRequest::appendAudioPCMBuffer(const AudioPCMBuffer& buffer) {
  // The decoder takes only the capture format; other audio would be decoded as noise.
  if (!isCaptureFormat(buffer.format) || buffer.data == nullptr) return;
  audio_->append(static_cast<const int16_t*>(buffer.data), buffer.frameLength);
}

}  // namespace tovra_voice
