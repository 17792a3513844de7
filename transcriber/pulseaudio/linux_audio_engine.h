/*
 * Adapts PulseCapture to the platform's audio engine and input node interfaces. The engine owns
 * the capture and the node only borrows it, so a tap installed on the node becomes the sink of the
 * same recording that the engine starts and stops.
 */
#pragma once

#include "platform.h"
#include "pulse_capture.h"

namespace tovra_voice {

// The microphone: the default PulseAudio source, tapped in the capture format.
class LinuxAudioInputNode : public AudioInputNode {
 public:
  explicit LinuxAudioInputNode(PulseCapture& capture) : capture_(capture) {}
  AudioFormat outputFormatForBus(int bus) override;
  void installTapOnBus(int bus, uint32_t bufferSize, const AudioFormat& format,
                       AudioTapBlock block) override;
  void removeTapOnBus(int bus) override;

 private:
  PulseCapture& capture_;
};

class LinuxAudioEngine : public AudioEngine {
 public:
  AudioInputNode& inputNode() override { return inputNode_; }
  void prepare() override {}
  std::optional<VoiceError> start() override { return capture_.start(); }
  void stop() override { capture_.stop(); }
  void setCaptureLostHandler(AudioCaptureLostHandler handler) override {
    capture_.setLostHandler(std::move(handler));
  }

 private:
  PulseCapture capture_;
  // Must stay declared after capture_: it holds a reference to it and so has to be destroyed
  // first.
  LinuxAudioInputNode inputNode_{capture_};
};

}  // namespace tovra_voice
