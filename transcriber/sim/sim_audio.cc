/*
 * Plays a microphone in virtual time. start() spawns a scheduler actor whose loop waits until each
 * buffer is due and hands it to the node's tap; stop() and the destructor interrupt that loop and
 * join its thread. Calls such as start and stop are recorded in the world, so tests can check
 * their order and time.
 */
#include "sim_audio.h"

#include <vector>

namespace tovra_voice {

AudioFormat SimAudioInputNode::outputFormatForBus(int bus) {
  world_.record("outputFormatForBus " + std::to_string(bus));
  return format_;
}

void SimAudioInputNode::installTapOnBus(int bus, uint32_t bufferSize, const AudioFormat& format,
                                        AudioTapBlock block) {
  world_.record("installTapOnBus " + std::to_string(bus) + " " + std::to_string(bufferSize) + " " +
                std::to_string(static_cast<int>(format.sampleRate)) + "Hz");
  tapBufferSize_ = bufferSize;
  // Has to come before the move below, which leaves block without its target.
  world_.retainTapBlock(block);
  std::lock_guard lock(tapMutex_);
  tap_ = std::move(block);
}

void SimAudioInputNode::removeTapOnBus(int bus) {
  world_.record("removeTapOnBus " + std::to_string(bus));
  // Declared before the lock and so destroyed after it: the old block's captures are released with
  // the mutex free.
  AudioTapBlock removed;
  std::lock_guard lock(tapMutex_);
  removed.swap(tap_);
}

void SimAudioInputNode::deliver(const AudioPCMBuffer& buffer, const AudioTime& when) {
  // The tap runs under a mutex that is not recursive, so it must not install or remove a tap
  // itself.
  std::lock_guard lock(tapMutex_);
  if (tap_) tap_(buffer, when);
}

SimAudioEngine::SimAudioEngine(SimWorld& world, AudioFormat format,
                               std::optional<VoiceError> startError,
                               std::optional<SimCaptureLoss> loss)
    : world_(world),
      live_(world),
      format_(format),
      startError_(std::move(startError)),
      loss_(std::move(loss)),
      node_(world, format) {}

SimAudioEngine::~SimAudioEngine() {
  endCapture();
}

void SimAudioEngine::prepare() {
  world_.record("prepare");
}

std::optional<VoiceError> SimAudioEngine::start() {
  world_.record("start");
  if (startError_) return startError_;
  // The thread stays joinable after a loss has ended its loop, until stop() joins it.
  if (!captureThread_.joinable())
    captureThread_ = world_.scheduler.spawnActor([this] { captureLoop(); }, &captureActor_);
  return std::nullopt;
}

void SimAudioEngine::stop() {
  world_.record("stop");
  endCapture();
}

void SimAudioEngine::setCaptureLostHandler(AudioCaptureLostHandler handler) {
  world_.record("setCaptureLostHandler");
  lostHandler_ = std::move(handler);
}

// On the capture thread, which then ends: no buffer follows the loss.
void SimAudioEngine::reportLoss() {
  world_.record("capture lost");
  if (lostHandler_) lostHandler_(loss_->error);
}

void SimAudioEngine::endCapture() {
  if (!captureThread_.joinable()) return;
  // The flag catches a loop already released by its deadline, the interrupt one that sleeps or is
  // about to. The join waits for a delivery in progress, so this must not run on the capture
  // thread.
  stopping_ = true;
  world_.scheduler.interrupt(captureActor_);
  captureThread_.join();
}

void SimAudioEngine::captureLoop() {
  // Read once, so a tap has to be installed before start() for its size to count.
  uint32_t frames = node_.tapBufferSize();
  std::vector<int16_t> samples(static_cast<size_t>(frames) * format_.channelCount);
  double period = frames / format_.sampleRate;
  double next = world_.scheduler.now() + period;
  AudioTime when;
  for (int16_t sequence = 0;; ++sequence) {
    // A loss due at the same time as a buffer wins, and that buffer is not delivered.
    if (loss_ && loss_->at <= next) {
      if (world_.scheduler.waitUntil(loss_->at) == SimWakeReason::Deadline && !stopping_)
        reportLoss();
      return;
    }
    if (world_.scheduler.waitUntil(next) != SimWakeReason::Deadline || stopping_) return;
    samples[0] = sequence;
    AudioPCMBuffer buffer{format_, frames, samples.data()};
    node_.deliver(buffer, when);
    when.sampleTime += frames;
    next += period;
  }
}

}  // namespace tovra_voice
