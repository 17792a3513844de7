#pragma once

// Records the default PulseAudio source as 16 kHz mono signed 16-bit audio and hands
// it out in buffers of a fixed number of frames, on PulseAudio's own mainloop thread.
// The asynchronous API is used (not pa_simple) because a blocking read never returns
// when the source stalls; here stopping only needs the mainloop lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;
struct pa_mainloop_api;

namespace tovra_voice {

class PulseCapture {
 public:
  // Receives `frames` samples, valid during the call, and the number of frames
  // delivered before them. Runs on the capture thread.
  using Sink = std::function<void(const int16_t* samples, uint32_t frames, int64_t position)>;

  PulseCapture() = default;
  ~PulseCapture();
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  // Installs (or with an empty sink removes) the receiver of buffers of `framesPerBuffer`
  // frames. When it returns, the previous sink is not running and has been released.
  void setSink(uint32_t framesPerBuffer, Sink sink);
  // Connects to the sound server and starts recording; the error names the cause when the
  // server is missing, unreachable or refuses to record. Bounded by a few seconds.
  std::optional<VoiceError> start();
  // Ends the recording and the capture thread. Harmless when not recording.
  void stop();
  // Before start: called once, on the capture thread, when a recording that started
  // ends by itself (the server went away or ended the stream); never after stop().
  void setLostHandler(std::function<void(const VoiceError&)> handler);

 private:
  std::optional<VoiceError> connectContext();
  std::optional<VoiceError> connectStream();
  // Waits, with the mainloop lock held, until `done` or the start deadline.
  bool waitFor(const std::function<bool()>& done);
  void armDeadline();
  void reportLostRecording();
  void receive(const uint8_t* bytes, size_t count);
  void deliverBuffer();

  static void onContextState(pa_context* context, void* self);
  static void onStreamState(pa_stream* stream, void* self);
  static void onReadable(pa_stream* stream, size_t bytes, void* self);
  static void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* deadline_ = nullptr;
  bool timedOut_ = false;
  bool recording_ = false;  // started and not lost or stopped; under the mainloop lock
  std::function<void(const VoiceError&)> lostHandler_;

  Sink sink_;
  uint32_t framesPerBuffer_ = 1024;
  std::vector<int16_t> buffer_ = std::vector<int16_t>(1024);
  size_t filledBytes_ = 0;
  int64_t framesDelivered_ = 0;
};

}  // namespace tovra_voice
