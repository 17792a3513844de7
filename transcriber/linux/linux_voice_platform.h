#pragma once

// tovra-voice on Linux: its own main-thread event loop stands in for the application
// object; PulseAudio is the microphone and PocketSphinx the recognizer. Linux has no
// speech-recognition permission, so the authorization status is always 3.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "event_loop.h"
#include "platform.h"
#include "stdin_reader.h"

namespace tovra_voice {

class LinuxVoicePlatform : public VoicePlatform {
 public:
  LinuxVoicePlatform();
  // Interrupts a reader blocked on standard input and waits for the background steps.
  ~LinuxVoicePlatform() override;

  void setDelegate(ApplicationDelegate* delegate) override { delegate_ = delegate; }
  void run() override;
  void terminate() override { loop_.terminate(0); }
  void dispatchMain(MainStep step) override { loop_.post(std::move(step)); }
  void dispatchMainAfter(double seconds, MainStep step) override {
    loop_.postAfter(seconds, std::move(step));
  }
  void dispatchBackground(MainStep step) override;

  long speechAuthorizationStatus() override { return 3; }
  std::unique_ptr<SpeechRecognizer> makeSpeechRecognizer(const std::string& language) override;
  std::shared_ptr<SpeechAudioBufferRecognitionRequest> makeRecognitionRequest() override;
  std::unique_ptr<AudioEngine> makeAudioEngine() override;

  std::optional<std::string> readStandardInput() override;
  void writeStandardOutputLine(std::string_view text) override;
  void flushStandardOutput() override;
  void writeStandardError(std::string_view text) override;

 private:
  LinuxEventLoop loop_;
  ApplicationDelegate* delegate_ = nullptr;
  LinuxStdinReader standardInput_{0};
  std::mutex backgroundMutex_;
  std::vector<std::thread> background_;
  bool stopping_ = false;
};

}  // namespace tovra_voice
