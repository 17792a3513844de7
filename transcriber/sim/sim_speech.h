// A scripted speech service: recognizers per language, a streaming request that
// records the audio it receives, and a task that plays a script of results and
// errors into the result handler from its own thread, on the virtual clock.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"
#include "sim_world.h"

namespace tovra_voice {

// One call of the result handler and when the task makes it.
struct SimRecognitionStep {
  enum class When {
    At,                  // at `seconds` of virtual time
    AfterEndAudio,       // `seconds` after the request's endAudio
    OnCancel,            // right after cancel
    DuringTaskCreation,  // inside recognitionTask, on the caller's thread
  };
  When when = When::At;
  double seconds = 0;
  std::optional<SpeechRecognitionResult> result;
  std::optional<VoiceError> error;

  SimRecognitionStep partialResult(std::string text) const;
  SimRecognitionStep finalResult(std::string text) const;
  SimRecognitionStep withError(VoiceError error) const;
};

SimRecognitionStep at(double seconds);
SimRecognitionStep afterEndAudio(double seconds);
SimRecognitionStep onCancel();
SimRecognitionStep duringTaskCreation();

struct SimRecognizerTraits {
  bool available = true;
  bool supportsOnDevice = true;
};

class SimRecognitionRequest final : public SpeechAudioBufferRecognitionRequest {
 public:
  explicit SimRecognitionRequest(SimWorld& world) : world_(world), live_(world) {}

  void setShouldReportPartialResults(bool report) override;
  void setRequiresOnDeviceRecognition(bool required) override;
  void appendAudioPCMBuffer(const AudioPCMBuffer& buffer) override;
  void endAudio() override;

  bool audioEnded() const { return audioEnded_; }
  double endAudioTime() const { return endAudioTime_; }
  int appendedBuffers() const { return appended_; }

 private:
  SimWorld& world_;
  SimLiveObject live_;
  std::atomic<bool> audioEnded_{false};
  std::atomic<double> endAudioTime_{0};
  std::atomic<int> appended_{0};
};

class SimRecognitionTask final : public SpeechRecognitionTask {
 public:
  SimRecognitionTask(SimWorld& world, std::shared_ptr<SimRecognitionRequest> request,
                     SpeechResultHandler handler, std::vector<SimRecognitionStep> script);
  ~SimRecognitionTask() override;
  void cancel() override;

  void deliver(const SimRecognitionStep& step);

 private:
  void playScript();
  bool waitForStep(const SimRecognitionStep& step);
  void playCancellationSteps();

  SimWorld& world_;
  SimLiveObject live_;
  std::shared_ptr<SimRecognitionRequest> request_;
  SpeechResultHandler handler_;
  std::vector<SimRecognitionStep> script_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> destroyed_{false};
  std::thread serviceThread_;
  int serviceActor_ = 0;
};

class SimSpeechRecognizer final : public SpeechRecognizer {
 public:
  SimSpeechRecognizer(SimWorld& world, SimRecognizerTraits traits,
                      std::vector<SimRecognitionStep> script)
      : world_(world), live_(world), traits_(traits), script_(std::move(script)) {}

  void setDefaultTaskHint(int hint) override;
  bool isAvailable() override;
  bool supportsOnDeviceRecognition() override;
  std::unique_ptr<SpeechRecognitionTask> recognitionTask(
      std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
      SpeechResultHandler handler) override;

 private:
  SimWorld& world_;
  SimLiveObject live_;
  SimRecognizerTraits traits_;
  std::vector<SimRecognitionStep> script_;
};

}  // namespace tovra_voice
