/*
 * Makes a recognizer when model files for the language are found, and runs each recognition on a
 * detached worker. The request's audio queue, the model load and the handler meet in one shared
 * RecognitionChannel, held by both the worker and the returned task. A recognition that cannot
 * start is reported through that channel, and the caller still gets a task, not null.
 */
#include "linux_speech_recognizer.h"

#include "detached_work.h"
#include "linux_recognition_request.h"
#include "voice_error.h"

namespace tovra_voice {

std::unique_ptr<LinuxSpeechRecognizer> LinuxSpeechRecognizer::make(const std::string& language) {
  auto files = findSphinxModel(language, defaultModelSearchRoots());
  if (!files) return nullptr;
  return std::make_unique<LinuxSpeechRecognizer>(SphinxModelLoad::start(*files));
}

std::unique_ptr<SpeechRecognitionTask> LinuxSpeechRecognizer::recognitionTask(
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechResultHandler handler) {
  auto linuxRequest = std::dynamic_pointer_cast<LinuxRecognitionRequest>(request);
  // A request of another platform carries no audio this recognizer can reach.
  auto audio = linuxRequest ? linuxRequest->audio() : std::make_shared<AudioQueue>();
  bool partials = linuxRequest && linuxRequest->reportsPartialResults();
  auto channel = std::make_shared<RecognitionChannel>(audio, model_, partials, std::move(handler));
  if (!linuxRequest) {
    VoiceError error = makeVoiceError(kSphinxErrorDomain, kSphinxDecodeError,
                                      "the request was not made by this platform");
    channel->deliver(nullptr, &error);
    return std::make_unique<LinuxRecognitionTask>(channel);
  }
  // The lambda keeps its own reference, so the channel outlives a task destroyed while the worker
  // is still busy.
  bool started = startDetachedWork([channel] { RecognitionWorker(channel).run(); });
  if (!started) {
    VoiceError error = makeVoiceError(kSphinxErrorDomain, kSphinxDecodeError,
                                      "no thread could be started for the recognition");
    channel->deliver(nullptr, &error);
  }
  return std::make_unique<LinuxRecognitionTask>(channel);
}

}  // namespace tovra_voice
