// startRecording and the two callbacks of a running recognition.
#include "voice_cli.h"

namespace tovra_voice {
namespace {

constexpr int kDictationTaskHint = 1;
constexpr int kMicrophoneBus = 0;
constexpr uint32_t kTapBufferFrames = 1024;

// The recognizer reports this when a task is cancelled or ends without
// speech: not a failure the host should hear about.
bool isDroppedError(const VoiceError& error) {
  return error.domain == "kAFAssistantErrorDomain" && error.code == 216;
}

}  // namespace

void VoiceCLI::startRecording(const std::string& language) {
  speechRecognizer = platform_.makeSpeechRecognizer(language);
  if (speechRecognizer) speechRecognizer->setDefaultTaskHint(kDictationTaskHint);
  if (!speechRecognizer || !speechRecognizer->isAvailable()) {
    emit("error", "语音识别不可用，语言: " + language);
    scheduleTermination();
    return;
  }
  std::shared_ptr<SpeechAudioBufferRecognitionRequest> request = platform_.makeRecognitionRequest();
  recognitionRequest.store(request);
  request->setShouldReportPartialResults(true);
  bool onDevice = speechRecognizer->supportsOnDeviceRecognition();
  request->setRequiresOnDeviceRecognition(onDevice);
  log(onDevice ? "using on-device recognition" : "using server-side recognition");
  installCaptureTap();
  log("starting audio engine...");
  audioEngine->setCaptureLostHandler(makeCaptureLostHandler());
  audioEngine->prepare();
  if (std::optional<VoiceError> error = audioEngine->start()) {
    reportEngineStartFailure(*error);
    return;
  }
  log("audio engine started");
  emit("started", "");
  // Audio captured since the engine started waits in the request for the task.
  recognitionTask = speechRecognizer->recognitionTask(request, makeResultHandler());
}

void VoiceCLI::installCaptureTap() {
  AudioInputNode& node = audioEngine->inputNode();
  std::weak_ptr<VoiceCLI> weakSelf = weak_from_this();
  node.installTapOnBus(kMicrophoneBus, kTapBufferFrames, node.outputFormatForBus(kMicrophoneBus),
                       [weakSelf](const AudioPCMBuffer& buffer, const AudioTime&) {
                         std::shared_ptr<VoiceCLI> self = weakSelf.lock();
                         if (!self) return;
                         if (auto request = self->recognitionRequest.load())
                           request->appendAudioPCMBuffer(buffer);
                       });
}

// The tap and the request stay as they are: the process ends in 0.1 s.
void VoiceCLI::reportEngineStartFailure(const VoiceError& error) {
  log("audio engine FAILED: " + error.description);
  emit("error", "录音引擎启动失败: " + error.description);
  scheduleTermination();
}

AudioCaptureLostHandler VoiceCLI::makeCaptureLostHandler() {
  std::weak_ptr<VoiceCLI> weakSelf = weak_from_this();
  return [weakSelf](const VoiceError& error) {
    std::shared_ptr<VoiceCLI> self = weakSelf.lock();
    if (!self) return;
    self->platform_.dispatchMain([self, error] { self->reportCaptureLost(error); });
  };
}

// "started" has gone out, so this is no start failure: like a recognition error it is
// reported and the run goes on, so that the stop still gives the host its final line
// with what was heard before the loss.
void VoiceCLI::reportCaptureLost(const VoiceError& error) {
  log("audio capture lost: " + error.description);
  emit("error", "识别错误: " + error.description);
}

SpeechResultHandler VoiceCLI::makeResultHandler() {
  std::weak_ptr<VoiceCLI> weakSelf = weak_from_this();
  return [weakSelf](const SpeechRecognitionResult* result, const VoiceError* error) {
    std::shared_ptr<VoiceCLI> self = weakSelf.lock();
    if (!self) return;
    if (result) {
      SpeechRecognitionResult copy = *result;
      self->platform_.dispatchMain([self, copy] { self->showRecognitionResult(copy); });
    }
    if (error && !isDroppedError(*error)) {
      std::string text = "识别错误: " + error->localizedDescription;
      self->platform_.dispatchMain([self, text] { self->emit("error", text); });
    }
  };
}

void VoiceCLI::showRecognitionResult(const SpeechRecognitionResult& result) {
  // The shutdown step has already given the host its one final line.
  if (result.isFinal && recognitionShutDown()) return;
  lastTranscript = result.bestTranscription.formattedString;
  std::string type = "partial";
  if (result.isFinal) {
    hasSentFinal = true;
    type = "final";
  }
  emit(type, lastTranscript);
}

// Results only come from a task, which only exists with a request; the
// request is cleared by the shutdown step alone.
bool VoiceCLI::recognitionShutDown() const {
  return recognitionRequest.load() == nullptr;
}

}  // namespace tovra_voice
