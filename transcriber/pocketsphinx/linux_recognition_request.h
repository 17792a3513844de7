#pragma once

#include <atomic>
#include <memory>

#include "audio_queue.h"
#include "platform.h"

namespace tovra_voice {

// The streaming request: it accepts the capture format (16 kHz mono signed 16-bit) and
// keeps the audio in a queue that the recognition task shares.
class LinuxRecognitionRequest : public SpeechAudioBufferRecognitionRequest {
 public:
  void setShouldReportPartialResults(bool report) override { reportPartials_ = report; }
  // PocketSphinx always runs on the device; nothing to switch.
  void setRequiresOnDeviceRecognition(bool) override {}
  void appendAudioPCMBuffer(const AudioPCMBuffer& buffer) override;
  void endAudio() override { audio_->endAudio(); }

  bool reportsPartialResults() const { return reportPartials_; }
  std::shared_ptr<AudioQueue> audio() const { return audio_; }

 private:
  std::shared_ptr<AudioQueue> audio_ = std::make_shared<AudioQueue>();
  std::atomic<bool> reportPartials_{false};
};

}  // namespace tovra_voice
