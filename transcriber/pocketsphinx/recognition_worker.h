#pragma once

// The decoding side of a recognition task, on detached work of its own: it takes the
// decoder once the model is loaded, decodes the request's audio (buffered audio
// first), reports a partial result whenever the whole transcript changes and, after
// the end of audio, exactly one final result with the whole transcript.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio_queue.h"
#include "platform.h"
#include "sphinx_decoder.h"
#include "sphinx_model_load.h"
#include "transcript.h"

namespace tovra_voice {

inline constexpr const char* kSphinxErrorDomain = "PocketSphinx";
inline constexpr long kSphinxModelError = 1;
inline constexpr long kSphinxDecodeError = 2;

// What the task and its worker share. Once cancel() returns the handler is released and
// never called again; the worker then only finishes on its own state.
class RecognitionChannel {
 public:
  RecognitionChannel(std::shared_ptr<AudioQueue> audio, std::shared_ptr<SphinxModelLoad> model,
                     bool reportPartials, SpeechResultHandler handler);

  void deliver(const SpeechRecognitionResult* result, const VoiceError* error);
  void cancel();
  bool cancelled() const { return cancelled_; }

  const std::shared_ptr<AudioQueue> audio;
  const std::shared_ptr<SphinxModelLoad> model;
  const bool reportPartials;

 private:
  std::mutex handlerMutex_;
  SpeechResultHandler handler_;
  std::atomic<bool> cancelled_{false};
};

class RecognitionWorker {
 public:
  explicit RecognitionWorker(std::shared_ptr<RecognitionChannel> channel)
      : channel_(std::move(channel)) {}
  void run();

 private:
  bool takeDecoder();
  void decode(const std::vector<int16_t>& samples);
  void decodeChunk(const int16_t* samples, size_t count);
  void finish();
  void reportPartial(const std::optional<std::string>& text);
  void reportError(long code, const std::string& message);

  std::shared_ptr<RecognitionChannel> channel_;
  std::unique_ptr<SphinxDecoder> decoder_;
  StreamingTranscript transcript_;
  bool inSpeech_ = false;
  bool decoding_ = false;
};

}  // namespace tovra_voice
