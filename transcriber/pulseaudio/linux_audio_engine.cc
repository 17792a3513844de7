#include "linux_audio_engine.h"

#include <utility>

#include "linux_audio_format.h"

namespace tovra_voice {

// The input has a single bus; every bus number names it.
AudioFormat LinuxAudioInputNode::outputFormatForBus(int) {
  return kCaptureFormat;
}

// The tap always delivers the capture format: the node records nothing else.
void LinuxAudioInputNode::installTapOnBus(int, uint32_t bufferSize, const AudioFormat&,
                                          AudioTapBlock block) {
  if (!block) {
    capture_.setSink(bufferSize, nullptr);
    return;
  }
  capture_.setSink(bufferSize, [block = std::move(block)](const int16_t* samples, uint32_t frames,
                                                          int64_t position) {
    AudioPCMBuffer buffer{kCaptureFormat, frames, samples};
    block(buffer, AudioTime{position});
  });
}

void LinuxAudioInputNode::removeTapOnBus(int) {
  capture_.setSink(0, nullptr);
}

}  // namespace tovra_voice
