/*
 * Runs a PulseAudio recording on a threaded mainloop. start() creates the loop, then connects a
 * context and a stream, sleeping in waitFor() until a state callback or the deadline signals it.
 * After that onReadable() passes fragments to receive(), which packs them into one fixed buffer,
 * and deliverBuffer() hands each full buffer to the sink. PulseAudio holds the mainloop lock while
 * callbacks run, so other threads take it before touching what the callbacks use.
 */
#include "pulse_capture.h"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <cstring>
#include <utility>

#include "voice_error.h"

namespace tovra_voice {

namespace {

constexpr const char* kPulseErrorDomain = "PulseAudio";
// A server that accepts the connection and then stalls must not hold the start for long.
constexpr pa_usec_t kStartTimeout = 3 * PA_USEC_PER_SEC;

VoiceError pulseError(int code, const std::string& what) {
  return makeVoiceError(kPulseErrorDomain, code, what + ": " + pa_strerror(code));
}

// Also true for a failed or terminated context, so that a wait on it ends early; the caller must
// still check for READY.
bool contextSettled(pa_context* context) {
  pa_context_state_t state = pa_context_get_state(context);
  return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

bool streamSettled(pa_stream* stream) {
  pa_stream_state_t state = pa_stream_get_state(stream);
  return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

}  // namespace

PulseCapture::~PulseCapture() {
  stop();
}

void PulseCapture::setSink(uint32_t framesPerBuffer, Sink sink) {
  Sink released;
  // On the loop's own thread the lock is already held by the running callback, and PulseAudio
  // forbids taking it there.
  bool locked = loop_ != nullptr && !pa_threaded_mainloop_in_thread(loop_);
  if (locked) pa_threaded_mainloop_lock(loop_);
  // The old sink moves into a local that outlives the unlock, so destructors of its captures do
  // not run under the mainloop lock.
  released.swap(sink_);
  sink_ = std::move(sink);
  // A size of 0, as passed on removal, keeps the current size. A new size discards the partial
  // buffer: going from 1024 to 512 frames with 1500 bytes filled would make the free space in
  // receive(), 1024 - 1500, wrap around.
  if (framesPerBuffer != 0 && framesPerBuffer != framesPerBuffer_) {
    framesPerBuffer_ = framesPerBuffer;
    filledBytes_ = 0;
  }
  buffer_.resize(framesPerBuffer_);
  if (locked) pa_threaded_mainloop_unlock(loop_);
}

std::optional<VoiceError> PulseCapture::start() {
  // The loop outlives a lost recording, so stop() has to run before another start() can connect
  // again.
  if (loop_ != nullptr) return std::nullopt;
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) < 0) {
    stop();
    return pulseError(PA_ERR_INTERNAL, "cannot start the audio thread");
  }
  pa_threaded_mainloop_lock(loop_);
  auto error = connectContext();
  if (!error) error = connectStream();
  // Freed on success and failure alike, while the loop that owns the timer still exists.
  if (deadline_ != nullptr) {
    pa_threaded_mainloop_get_api(loop_)->time_free(deadline_);
    deadline_ = nullptr;
  }
  // Set only after both waits, so a failure while connecting is returned here and does not also
  // reach the lost handler.
  recording_ = !error;
  pa_threaded_mainloop_unlock(loop_);
  // stop() joins the loop thread, which needs the lock to finish, so this has to follow the
  // unlock.
  if (error) stop();
  return error;
}

void PulseCapture::setLostHandler(std::function<void(const VoiceError&)> handler) {
  lostHandler_ = std::move(handler);
}

// Under the mainloop lock, from a state callback: a failed or terminated context or
// stream while recording means no audio will ever come again.
void PulseCapture::reportLostRecording() {
  bool contextLost = context_ != nullptr && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
  bool streamLost = stream_ != nullptr && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
  if (!recording_ || !(contextLost || streamLost)) return;
  // Cleared before the handler runs: when stream and context fail one after the other, only the
  // first one reports.
  recording_ = false;
  int code = pa_context_errno(context_);
  if (code == PA_OK) code = PA_ERR_CONNECTIONTERMINATED;
  if (lostHandler_) lostHandler_(pulseError(code, "the recording stopped"));
}

std::optional<VoiceError> PulseCapture::connectContext() {
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "tovra-voice");
  if (context_ == nullptr)
    return pulseError(PA_ERR_INTERNAL, "cannot create a sound server client");
  pa_context_set_state_callback(context_, &PulseCapture::onContextState, this);
  // No autospawn: a missing server is reported, not replaced by one this tool starts.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return pulseError(pa_context_errno(context_), "cannot connect to the sound server");
  }
  // Armed once for both connections, which share the three seconds: a context that is ready after
  // 2 s leaves the stream 1 s.
  armDeadline();
  if (!waitFor([this] { return contextSettled(context_); })) {
    return pulseError(PA_ERR_TIMEOUT, "the sound server does not answer");
  }
  if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
    return pulseError(pa_context_errno(context_), "cannot connect to the sound server");
  }
  return std::nullopt;
}

std::optional<VoiceError> PulseCapture::connectStream() {
  const pa_sample_spec format{PA_SAMPLE_S16LE, 16000, 1};
  stream_ = pa_stream_new(context_, "microphone", &format, nullptr);
  if (stream_ == nullptr) {
    return pulseError(pa_context_errno(context_), "cannot create a recording stream");
  }
  pa_stream_set_state_callback(stream_, &PulseCapture::onStreamState, this);
  pa_stream_set_read_callback(stream_, &PulseCapture::onReadable, this);
  // Without fragsize the server hands out audio in blocks of up to two seconds.
  pa_buffer_attr attr;
  // All bits set means (uint32_t)-1, PulseAudio's request for the server default in a field.
  std::memset(&attr, 0xff, sizeof attr);
  // One fragment matches one sink buffer: 1024 frames of 2 bytes are 2048 bytes, or 64 ms at 16
  // kHz. A later setSink() changes the buffers but not this request.
  attr.fragsize = framesPerBuffer_ * sizeof(int16_t);
  if (pa_stream_connect_record(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
    return pulseError(pa_context_errno(context_), "cannot record from the default source");
  }
  if (!waitFor([this] { return streamSettled(stream_); })) {
    return pulseError(PA_ERR_TIMEOUT, "the sound server does not start the recording");
  }
  if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
    return pulseError(pa_context_errno(context_), "cannot record from the default source");
  }
  return std::nullopt;
}

void PulseCapture::armDeadline() {
  timedOut_ = false;
  deadline_ = pa_context_rttime_new(context_, pa_rtclock_now() + kStartTimeout,
                                    &PulseCapture::onDeadline, this);
}

// The wait releases the lock while asleep and wakes on any signal, so the condition is checked
// again each time. done() is tested before the flag, so a connection that settles along with the
// timeout still counts.
bool PulseCapture::waitFor(const std::function<bool()>& done) {
  while (!done()) {
    if (timedOut_) return false;
    pa_threaded_mainloop_wait(loop_);
  }
  return true;
}

// Must not be called on the loop thread, which it joins. The null checks let it also clean up
// after a start that failed halfway.
void PulseCapture::stop() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  recording_ = false;
  if (stream_ != nullptr) {
    // Callbacks are cleared before the disconnect, so that the state change it causes is not taken
    // for a lost recording.
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
  // The partly filled buffer is dropped, but framesDelivered_ is kept, so positions go on rising
  // after a restart.
  filledBytes_ = 0;
}

void PulseCapture::receive(const uint8_t* bytes, size_t count) {
  auto* buffer = reinterpret_cast<uint8_t*>(buffer_.data());
  size_t bufferBytes = buffer_.size() * sizeof(int16_t);
  while (count > 0) {
    // With 1500 of 2048 bytes filled, a 1000-byte fragment gives 548 to this buffer and 452 to the
    // next. setSink() ignores a size of 0, which would make this loop endless.
    size_t take = std::min(count, bufferBytes - filledBytes_);
    std::memcpy(buffer + filledBytes_, bytes, take);
    filledBytes_ += take;
    bytes += take;
    count -= take;
    if (filledBytes_ == bufferBytes) deliverBuffer();
  }
}

void PulseCapture::deliverBuffer() {
  filledBytes_ = 0;
  if (sink_) sink_(buffer_.data(), framesPerBuffer_, framesDelivered_);
  // Counted even without a sink, so a sink installed later still gets the position of its first
  // frame.
  framesDelivered_ += framesPerBuffer_;
}

void PulseCapture::onContextState(pa_context*, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  capture->reportLostRecording();
  // Wakes start() inside waitFor(); later signals find nobody waiting and do nothing.
  pa_threaded_mainloop_signal(capture->loop_, 0);
}

void PulseCapture::onStreamState(pa_stream*, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  capture->reportLostRecording();
  pa_threaded_mainloop_signal(capture->loop_, 0);
}

void PulseCapture::onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  capture->timedOut_ = true;
  pa_threaded_mainloop_signal(capture->loop_, 0);
}

void PulseCapture::onReadable(pa_stream* stream, size_t, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  const void* data = nullptr;
  size_t bytes = 0;
  while (pa_stream_readable_size(stream) > 0) {
    // Zero bytes means there is nothing to read, and pa_stream_drop() must not follow such a peek.
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
    // A null pointer with a size is a hole in the recording: nothing to hand out.
    if (data != nullptr) capture->receive(static_cast<const uint8_t*>(data), bytes);
    // A hole has to be dropped too, or the next peek would return it again. It does not advance
    // the position.
    pa_stream_drop(stream);
  }
}

}  // namespace tovra_voice
