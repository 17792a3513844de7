// VoiceCLI: the application's delegate and the whole of tovra-voice's behaviour.
// Its methods run on the main thread, where every field is written and every
// event line is written; the capture callback, the result handler and the
// stdin reader (readControlInput) run on platform threads and only append
// audio or hand work over to the main thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform.h"

namespace tovra_voice {

class VoiceCLI final : public ApplicationDelegate, public std::enable_shared_from_this<VoiceCLI> {
 public:
  explicit VoiceCLI(VoicePlatform& platform);
  ~VoiceCLI();
  VoiceCLI(const VoiceCLI&) = delete;
  VoiceCLI& operator=(const VoiceCLI&) = delete;

  void applicationDidFinishLaunching() override;

 private:
  friend int runTovraVoice(int argc, const char* const* argv, VoicePlatform& platform);

  void emit(const std::string& type, const std::string& text);
  void log(const std::string& message);
  void scheduleTermination();

  void startRecording(const std::string& language);
  void installCaptureTap();
  void reportEngineStartFailure(const VoiceError& error);
  AudioCaptureLostHandler makeCaptureLostHandler();
  void reportCaptureLost(const VoiceError& error);
  SpeechResultHandler makeResultHandler();
  void showRecognitionResult(const SpeechRecognitionResult& result);
  bool recognitionShutDown() const;

  void listenStdin();
  void readControlInput();
  void stopAndExit();
  void finishShutdown();

  void releasePlatformObjects();

  VoicePlatform& platform_;

  std::unique_ptr<SpeechRecognizer> speechRecognizer;
  // Read by the capture thread for every buffer, hence atomic.
  std::atomic<std::shared_ptr<SpeechAudioBufferRecognitionRequest>> recognitionRequest;
  std::unique_ptr<SpeechRecognitionTask> recognitionTask;
  std::unique_ptr<AudioEngine> audioEngine;
  std::string lastTranscript;
  std::string targetLanguage = "zh-CN";
  bool hasSentFinal = false;
};

}  // namespace tovra_voice
