// The sim backend of tovra-voice: a scripted speech service, microphone and
// standard input on a virtual clock, and a record of everything written.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"
#include "sim_audio.h"
#include "sim_speech.h"
#include "sim_world.h"

namespace tovra_voice {

// What the host writes at one moment: a line, handed to the reader with its line feed,
// or with `lineFeed` false bytes that a later write continues.
struct SimInputLine {
  double at;  // virtual time at which the bytes can be read
  std::string text;
  bool lineFeed = true;
};

struct SimVoiceScenario {
  long authorizationStatus = 3;
  std::map<std::string, SimRecognizerTraits> recognizers = {{"zh-CN", {}}, {"en-US", {}}};
  AudioFormat inputFormat{16000, 1, AudioSampleKind::Int16};
  std::optional<VoiceError> engineStartError;
  std::optional<SimCaptureLoss> captureLoss;  // the microphone's server goes away
  std::vector<SimRecognitionStep> recognition;
  std::vector<SimInputLine> input;
  std::optional<double> inputEndsAt;  // none: standard input stays open
  double timeLimit = 600;             // the loop gives up after this much virtual time
};

struct SimOutputLine {
  double time;
  std::string text;  // without the line feed
  bool onMainThread;
  bool flushed;  // a flush followed before anything else was written
};

class SimVoicePlatform final : public VoicePlatform {
 public:
  explicit SimVoicePlatform(SimVoiceScenario scenario);
  ~SimVoicePlatform() override;

  void setDelegate(ApplicationDelegate* delegate) override;
  void run() override;
  void terminate() override;
  void dispatchMain(MainStep step) override;
  void dispatchMainAfter(double seconds, MainStep step) override;
  void dispatchBackground(MainStep step) override;

  long speechAuthorizationStatus() override;
  std::unique_ptr<SpeechRecognizer> makeSpeechRecognizer(const std::string& language) override;
  std::shared_ptr<SpeechAudioBufferRecognitionRequest> makeRecognitionRequest() override;
  std::unique_ptr<AudioEngine> makeAudioEngine() override;

  std::optional<std::string> readStandardInput() override;
  void writeStandardOutputLine(std::string_view text) override;
  void flushStandardOutput() override;
  void writeStandardError(std::string_view text) override;

  SimWorld& world() { return world_; }
  std::vector<SimOutputLine> output() const;
  std::vector<std::string> outputTexts() const;
  std::vector<std::string> errorLines() const;
  std::optional<double> terminatedAt() const { return terminatedAt_; }
  int terminateCalls() const { return terminateCalls_; }
  int launches() const { return launches_; }
  bool stalled() const { return stalled_; }
  // How many writes of the host the reader has taken.
  int inputLinesRead() const { return inputLinesRead_; }
  int stepsDroppedAfterEnd() const { return stepsDroppedAfterEnd_; }

 private:
  bool runNextImmediateStep();
  std::optional<double> nextTimerDeadline();
  void runNextTimer();
  bool advanceClock();
  void endLoop();

  SimVoiceScenario scenario_;
  SimWorld world_;
  ApplicationDelegate* delegate_ = nullptr;

  mutable std::mutex mutex_;  // guards the queues and the records below
  std::deque<MainStep> immediate_;
  std::multimap<double, MainStep> timers_;
  bool loopEnded_ = false;
  int stepsDroppedAfterEnd_ = 0;
  std::vector<SimOutputLine> output_;
  std::vector<std::string> errorLines_;
  std::vector<std::thread> backgroundThreads_;

  std::optional<double> terminatedAt_;
  int terminateCalls_ = 0;
  int launches_ = 0;
  bool stalled_ = false;
  size_t nextInputLine_ = 0;
  int inputLinesRead_ = 0;
};

}  // namespace tovra_voice
