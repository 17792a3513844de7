// A scripted microphone: once started, it delivers a buffer of 1024 frames
// every 1024 / sample-rate seconds of virtual time on its own capture thread.
// The first sample of each buffer carries its sequence number.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "platform.h"
#include "sim_world.h"

namespace tovra_voice {

class SimAudioInputNode final : public AudioInputNode {
 public:
  SimAudioInputNode(SimWorld& world, AudioFormat format) : world_(world), format_(format) {}

  AudioFormat outputFormatForBus(int bus) override;
  void installTapOnBus(int bus, uint32_t bufferSize, const AudioFormat& format,
                       AudioTapBlock block) override;
  void removeTapOnBus(int bus) override;

  uint32_t tapBufferSize() const { return tapBufferSize_; }
  // On the capture thread: hands the buffer to the tap, if one is installed.
  void deliver(const AudioPCMBuffer& buffer, const AudioTime& when);

 private:
  SimWorld& world_;
  AudioFormat format_;
  std::atomic<uint32_t> tapBufferSize_{1024};
  std::mutex tapMutex_;  // held while the tap runs, so removal waits for it
  AudioTapBlock tap_;
};

// The capture ends by itself at virtual time `at`, reporting `error`.
struct SimCaptureLoss {
  double at;
  VoiceError error;
};

class SimAudioEngine final : public AudioEngine {
 public:
  SimAudioEngine(SimWorld& world, AudioFormat format, std::optional<VoiceError> startError,
                 std::optional<SimCaptureLoss> loss = std::nullopt);
  ~SimAudioEngine() override;

  AudioInputNode& inputNode() override { return node_; }
  void prepare() override;
  std::optional<VoiceError> start() override;
  void stop() override;
  void setCaptureLostHandler(AudioCaptureLostHandler handler) override;

 private:
  void reportLoss();

  void captureLoop();
  void endCapture();

  SimWorld& world_;
  SimLiveObject live_;
  AudioFormat format_;
  std::optional<VoiceError> startError_;
  std::optional<SimCaptureLoss> loss_;
  AudioCaptureLostHandler lostHandler_;
  SimAudioInputNode node_;
  std::thread captureThread_;
  int captureActor_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace tovra_voice
