#include "recognition_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "detached_work.h"
#include "linux_audio_format.h"
#include "linux_recognition_request.h"
#include "linux_speech_recognizer.h"

namespace tovra_voice {
namespace {

using namespace std::chrono_literals;

// What a task reported, gathered from the worker's thread.
class HandlerLog {
 public:
  SpeechResultHandler handler() {
    return [this](const SpeechRecognitionResult* result, const VoiceError* error) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (result) results_.push_back(*result);
      if (error) errors_.push_back(*error);
      changed_.notify_all();
    };
  }
  bool waitForFinal(std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return !results_.empty() && results_.back().isFinal; });
  }
  bool waitForError(std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !errors_.empty(); });
  }
  std::vector<SpeechRecognitionResult> results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }
  std::vector<VoiceError> errors() {
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SpeechRecognitionResult> results_;
  std::vector<VoiceError> errors_;
};

// Detached work outlives the objects of a test; waiting for it keeps tests apart.
void waitForDetachedWork() {
  for (int i = 0; i < 500 && detachedWorkRunning() > 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(detachedWorkRunning(), 0);
}

std::vector<int16_t> readWavSamples(const std::string& path) {
  std::vector<int16_t> samples;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return samples;
  std::fseek(file, 44, SEEK_SET);  // the canonical header of the test recordings
  int16_t chunk[4096];
  size_t count;
  while ((count = std::fread(chunk, sizeof(int16_t), 4096, file)) > 0) {
    samples.insert(samples.end(), chunk, chunk + count);
  }
  std::fclose(file);
  return samples;
}

AudioPCMBuffer captureBuffer(const int16_t* samples, uint32_t frames) {
  return AudioPCMBuffer{kCaptureFormat, frames, samples};
}

void appendInCaptureBuffers(LinuxRecognitionRequest& request, const std::vector<int16_t>& audio) {
  for (size_t at = 0; at < audio.size(); at += 1024) {
    auto frames = static_cast<uint32_t>(std::min<size_t>(1024, audio.size() - at));
    request.appendAudioPCMBuffer(captureBuffer(audio.data() + at, frames));
  }
}

std::shared_ptr<SphinxModelLoad> failingLoad(std::shared_future<void> release = {}) {
  return SphinxModelLoad::start([release](std::string* error) {
    if (release.valid()) release.wait();
    *error = "the speech model in /nowhere could not be loaded";
    return std::unique_ptr<SphinxDecoder>();
  });
}

TEST(RecognitionWorkerTest, ModelThatFailsToLoadIsOneErrorAndNoFinal) {
  HandlerLog log;
  auto request = std::make_shared<LinuxRecognitionRequest>();
  request->setShouldReportPartialResults(true);
  LinuxSpeechRecognizer recognizer(failingLoad());
  auto task = recognizer.recognitionTask(request, log.handler());
  std::vector<int16_t> silence(4096, 0);
  appendInCaptureBuffers(*request, silence);
  request->endAudio();
  ASSERT_TRUE(log.waitForError(5s));
  task.reset();
  waitForDetachedWork();
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].domain, "PocketSphinx");
  EXPECT_EQ(errors[0].code, kSphinxModelError);
  EXPECT_EQ(errors[0].localizedDescription, "the speech model in /nowhere could not be loaded");
  EXPECT_EQ(errors[0].description,
            "PocketSphinx error 1: the speech model in /nowhere could not be loaded");
  EXPECT_TRUE(log.results().empty());
}

TEST(RecognitionWorkerTest, CancelWhileTheModelLoadsReportsNothingAndReleasesTheHandler) {
  HandlerLog log;
  std::promise<void> release;
  auto request = std::make_shared<LinuxRecognitionRequest>();
  LinuxSpeechRecognizer recognizer(failingLoad(release.get_future().share()));
  auto held = std::make_shared<int>(0);
  auto handler = log.handler();
  auto task = recognizer.recognitionTask(
      request,
      [handler, held](const SpeechRecognitionResult* r, const VoiceError* e) { handler(r, e); });
  task->cancel();
  EXPECT_EQ(held.use_count(), 1) << "the handler outlived cancel()";
  release.set_value();
  request->endAudio();
  task.reset();
  waitForDetachedWork();
  EXPECT_TRUE(log.errors().empty());
  EXPECT_TRUE(log.results().empty());
}

TEST(RecognitionWorkerTest, ForeignAudioFormatIsNotDecoded) {
  auto request = std::make_shared<LinuxRecognitionRequest>();
  std::vector<int16_t> samples(2048, 1000);
  request->appendAudioPCMBuffer(
      AudioPCMBuffer{{44100, 2, AudioSampleKind::Int16}, 1024, samples.data()});
  request->appendAudioPCMBuffer(
      AudioPCMBuffer{{16000, 1, AudioSampleKind::Float32}, 1024, samples.data()});
  request->endAudio();
  std::vector<int16_t> taken;
  EXPECT_EQ(request->audio()->take(&taken, [] { return false; }), AudioQueue::Taken::ended);
}

// The real model (Debian's pocketsphinx-en-us) and a real recording
// (pocketsphinx-testdata): "he was not an ill disposed young man".
class SphinxRecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recognizer_ = LinuxSpeechRecognizer::make("en-US");
    audio_ = readWavSamples(
        "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav");
    if (!recognizer_ || audio_.empty()) GTEST_SKIP() << "en-US model or test recording missing";
  }
  void TearDown() override { waitForDetachedWork(); }

  std::unique_ptr<LinuxSpeechRecognizer> recognizer_;
  std::vector<int16_t> audio_;
};

TEST_F(SphinxRecognitionTest, AudioBufferedBeforeTheTaskIsRecognizedWithOneFinalLast) {
  HandlerLog log;
  auto request = std::make_shared<LinuxRecognitionRequest>();
  request->setShouldReportPartialResults(true);
  // All of it arrives before the task exists and before the model has loaded.
  appendInCaptureBuffers(*request, audio_);
  request->endAudio();
  auto task = recognizer_->recognitionTask(request, log.handler());
  ASSERT_TRUE(log.waitForFinal(60s));
  task.reset();
  waitForDetachedWork();
  auto results = log.results();
  ASSERT_GE(results.size(), 2u);
  for (size_t i = 0; i + 1 < results.size(); ++i) {
    EXPECT_FALSE(results[i].isFinal);
    EXPECT_NE(results[i].bestTranscription.formattedString,
              i ? results[i - 1].bestTranscription.formattedString : "")
        << "a partial that changes nothing";
  }
  const std::string& text = results.back().bestTranscription.formattedString;
  EXPECT_EQ(text.rfind("he was not", 0), 0u) << text;
  EXPECT_NE(text.find("young man"), std::string::npos) << text;
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(SphinxRecognitionTest, WithoutPartialResultsOnlyTheFinalComes) {
  HandlerLog log;
  auto request = std::make_shared<LinuxRecognitionRequest>();
  auto task = recognizer_->recognitionTask(request, log.handler());
  appendInCaptureBuffers(*request, audio_);
  request->endAudio();
  ASSERT_TRUE(log.waitForFinal(60s));
  task.reset();
  waitForDetachedWork();
  ASSERT_EQ(log.results().size(), 1u);
  EXPECT_NE(log.results()[0].bestTranscription.formattedString.find("young man"),
            std::string::npos);
}

}  // namespace
}  // namespace tovra_voice
