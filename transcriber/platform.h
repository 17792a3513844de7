// What tovra-voice needs from the platform: an application event loop with
// main-thread dispatch, a background queue, speech authorization, a streaming
// speech recognizer, microphone capture and the three standard streams.
//
// Every object handed out is owned by the caller through the smart pointer it
// comes in; destroying it releases the platform resource. No operation throws.
// The logic calls everything on the main thread (the thread that runs `run`),
// except where a line below says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovra_voice {

// A platform error: the domain text, the integer code, a message for users and
// the full description (naming domain, code and details).
struct VoiceError {
  std::string domain;
  long code = 0;
  std::string localizedDescription;
  std::string description;
};

enum class AudioSampleKind { Int16, Float32 };

// The format in which the microphone delivers audio; samples are interleaved.
struct AudioFormat {
  double sampleRate = 0;
  uint32_t channelCount = 0;
  AudioSampleKind sampleKind = AudioSampleKind::Int16;
};

// One captured buffer. `data` holds frameLength * channelCount samples of
// `format`, valid only during the tap callback that receives it.
struct AudioPCMBuffer {
  AudioFormat format;
  uint32_t frameLength = 0;
  const void* data = nullptr;
};

// When a buffer was captured, in frames since the engine started; the logic ignores it.
struct AudioTime {
  int64_t sampleTime = 0;
};

// Called on the audio capture thread for every captured buffer.
using AudioTapBlock = std::function<void(const AudioPCMBuffer& buffer, const AudioTime& when)>;

// Called on a platform thread when a running capture ends by itself.
using AudioCaptureLostHandler = std::function<void(const VoiceError& error)>;

// The microphone input node of an audio engine; lives as long as its engine.
class AudioInputNode {
 public:
  virtual ~AudioInputNode() = default;
  // Passes the bus (0). Relied on: the format in which a tap on that bus delivers buffers.
  virtual AudioFormat outputFormatForBus(int bus) = 0;
  // Passes bus 0, 1024 frames, the format above and the block. Relied on: once the engine
  // runs, the block receives every captured buffer, in order, on the capture thread.
  virtual void installTapOnBus(int bus, uint32_t bufferSize, const AudioFormat& format,
                               AudioTapBlock block) = 0;
  // Passes bus 0. Relied on: harmless without a tap; once it returns, the block is not
  // running and is never called again, and the node has released it.
  virtual void removeTapOnBus(int bus) = 0;
};

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;
  // Relied on: the microphone input node, the same object on every call.
  virtual AudioInputNode& inputNode() = 0;
  // Relied on: nothing further.
  virtual void prepare() = 0;
  // Relied on: none when the capture runs; otherwise the error, whose description
  // names the cause (also for a missing or unreachable sound server).
  virtual std::optional<VoiceError> start() = 0;
  // Relied on: harmless when the engine is not running; capture has ended on return.
  virtual void stop() = 0;
  // Passes the handler, before start. Relied on: called at most once, on a platform
  // thread, when the capture ends by itself after a successful start (the sound server
  // went away), with the error that names the cause; never once stop() has begun.
  virtual void setCaptureLostHandler(AudioCaptureLostHandler handler) = 0;
};

// A streaming request: audio is appended while it is captured.
class SpeechAudioBufferRecognitionRequest {
 public:
  virtual ~SpeechAudioBufferRecognitionRequest() = default;
  // Passes true. Relied on: the task reports intermediate results, each with the whole text.
  virtual void setShouldReportPartialResults(bool report) = 0;
  // Passes the recognizer's on-device support. Relied on: true keeps recognition on the device.
  virtual void setRequiresOnDeviceRecognition(bool required) = 0;
  // Called on the capture thread with each buffer unchanged, also before any task exists:
  // the request keeps that audio for the task. Must not block on the main thread.
  virtual void appendAudioPCMBuffer(const AudioPCMBuffer& buffer) = 0;
  // Relied on: no more audio follows; the task finishes and reports its final result if it can.
  virtual void endAudio() = 0;
};

struct SpeechTranscription {
  std::string formattedString;  // the whole text recognized so far
};

struct SpeechRecognitionResult {
  SpeechTranscription bestTranscription;
  bool isFinal = false;  // true for the result that ends the recognition
};

// Called any number of times, on a thread the platform chooses (the main thread
// included), with a result or none and an error or none; both valid during the call only.
using SpeechResultHandler =
    std::function<void(const SpeechRecognitionResult* result, const VoiceError* error)>;

class SpeechRecognitionTask {
 public:
  // Relied on: once the destructor returns, the handler is not running, is never called
  // again and has been released.
  virtual ~SpeechRecognitionTask() = default;
  // Relied on: recognition stops. The handler may still be called afterwards; a
  // cancellation reported as an error uses domain "kAFAssistantErrorDomain", code 216.
  virtual void cancel() = 0;
};

class SpeechRecognizer {
 public:
  virtual ~SpeechRecognizer() = default;
  // Passes 1 (dictation). Relied on: nothing further.
  virtual void setDefaultTaskHint(int hint) = 0;
  // Relied on: whether the recognizer can be used now.
  virtual bool isAvailable() = 0;
  // Relied on: whether recognition can run on the device.
  virtual bool supportsOnDeviceRecognition() = 0;
  // Passes a request made by the same platform and the handler. Relied on: a task that
  // recognizes the audio appended to the request, including audio appended before it existed.
  virtual std::unique_ptr<SpeechRecognitionTask> recognitionTask(
      std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
      SpeechResultHandler handler) = 0;
};

// The application delegate: the loop calls it once, on the main thread, after `run` started.
class ApplicationDelegate {
 public:
  virtual void applicationDidFinishLaunching() = 0;

 protected:
  ~ApplicationDelegate() = default;
};

using MainStep = std::function<void()>;

class VoicePlatform {
 public:
  virtual ~VoicePlatform() = default;

  // Application object and dispatch.
  // Passes the delegate, not owned. Relied on: its launch callback runs once the loop runs.
  virtual void setDelegate(ApplicationDelegate* delegate) = 0;
  // Runs the main thread's event loop: the launch callback, then queued and timed steps,
  // one at a time, never two at once. Returns (if ever) only after `terminate`.
  virtual void run() = 0;
  // Ends the process with exit status 0, or makes `run` return; no further step runs.
  virtual void terminate() = 0;
  // Callable from any thread. Relied on: the step runs later on the main thread, in
  // submission order, never inside this call.
  virtual void dispatchMain(MainStep step) = 0;
  // Relied on: the step runs once, on the main thread, no earlier than now + seconds.
  virtual void dispatchMainAfter(double seconds, MainStep step) = 0;
  // Relied on: the step runs soon on a thread other than the main thread; it may block
  // for good (in a read of standard input) without keeping the process from ending.
  virtual void dispatchBackground(MainStep step) = 0;

  // Speech.
  // Relied on: at once, without asking anyone: 0 not determined, 1 denied,
  // 2 restricted, 3 authorized (other values are passed through).
  virtual long speechAuthorizationStatus() = 0;
  // Passes the language identifier unchanged. Relied on: a recognizer, or null when
  // the platform has none for the language.
  virtual std::unique_ptr<SpeechRecognizer> makeSpeechRecognizer(const std::string& language) = 0;
  // Relied on: a new streaming request without audio.
  virtual std::shared_ptr<SpeechAudioBufferRecognitionRequest> makeRecognitionRequest() = 0;
  // Relied on: a new, stopped audio engine for the default microphone.
  virtual std::unique_ptr<AudioEngine> makeAudioEngine() = 0;

  // Standard streams.
  // Called on the background thread; blocks. Relied on: the next bytes of standard input
  // as they arrive (at least one, at most a few kilobytes, unchanged), or none at end of
  // input or on a read error.
  virtual std::optional<std::string> readStandardInput() = 0;
  // Relied on: the text and one line feed reach standard output with nothing written
  // between them (both under the stream's lock).
  virtual void writeStandardOutputLine(std::string_view text) = 0;
  // Relied on: what was written reaches the reader now, also through a pipe.
  virtual void flushStandardOutput() = 0;
  // Relied on: the whole text goes to standard error in one write, unbuffered.
  virtual void writeStandardError(std::string_view text) = 0;
};

}  // namespace tovra_voice
