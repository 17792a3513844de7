#pragma once

#include <memory>

#include "model_directory.h"
#include "platform.h"
#include "recognition_worker.h"
#include "sphinx_model_load.h"

namespace tovra_voice {

// A task owns the channel to its worker; destroying or cancelling it cuts the worker
// off from the handler without waiting for the decoder.
class LinuxRecognitionTask : public SpeechRecognitionTask {
 public:
  explicit LinuxRecognitionTask(std::shared_ptr<RecognitionChannel> channel)
      : channel_(std::move(channel)) {}
  ~LinuxRecognitionTask() override { channel_->cancel(); }
  void cancel() override { channel_->cancel(); }

 private:
  std::shared_ptr<RecognitionChannel> channel_;
};

// The PocketSphinx recognizer of one language. Its model starts loading when the
// recognizer is made, in the background.
class LinuxSpeechRecognizer : public SpeechRecognizer {
 public:
  // Null when no model for the language is installed (see model_directory.h).
  static std::unique_ptr<LinuxSpeechRecognizer> make(const std::string& language);
  explicit LinuxSpeechRecognizer(std::shared_ptr<SphinxModelLoad> model)
      : model_(std::move(model)) {}

  // PocketSphinx has one kind of task; dictation is what its language models are for.
  void setDefaultTaskHint(int) override {}
  bool isAvailable() override { return true; }
  bool supportsOnDeviceRecognition() override { return true; }
  std::unique_ptr<SpeechRecognitionTask> recognitionTask(
      std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
      SpeechResultHandler handler) override;

 private:
  std::shared_ptr<SphinxModelLoad> model_;
};

}  // namespace tovra_voice
