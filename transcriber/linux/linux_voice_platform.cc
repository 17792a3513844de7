/*
 * Joins the main-thread loop, the background threads and the standard streams behind one platform
 * object, and picks the Linux speech and audio classes. Each background step gets a thread of its
 * own, which the destructor joins.
 */
#include "linux_voice_platform.h"

#include <cstdio>
#include <system_error>

#include "linux_audio_engine.h"
#include "linux_recognition_request.h"
#include "linux_speech_recognizer.h"

namespace tovra_voice {

LinuxVoicePlatform::LinuxVoicePlatform() = default;

LinuxVoicePlatform::~LinuxVoicePlatform() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(backgroundMutex_);
    stopping_ = true;
    // Taken out under the lock but joined outside it, so a background step that calls
    // dispatchBackground() meanwhile can get the mutex and return.
    threads.swap(background_);
  }
  // Must precede the joins: a step blocked in readStandardInput() might otherwise never return.
  standardInput_.interrupt();
  for (auto& thread : threads) thread.join();
}

void LinuxVoicePlatform::run() {
  loop_.run([this] {
    if (delegate_ != nullptr) delegate_->applicationDidFinishLaunching();
  });
}

void LinuxVoicePlatform::dispatchBackground(MainStep step) {
  std::lock_guard<std::mutex> lock(backgroundMutex_);
  // Nobody would join a thread added after the swap, and destroying a joinable std::thread
  // terminates the process.
  if (stopping_) return;
  try {
    background_.emplace_back(std::move(step));
  } catch (const std::system_error&) {
    // Without a thread the step cannot run; the only background step reads standard
    // input, and the process still ends through its other paths.
  }
}

std::unique_ptr<SpeechRecognizer> LinuxVoicePlatform::makeSpeechRecognizer(
    const std::string& language) {
  return LinuxSpeechRecognizer::make(language);
}

std::shared_ptr<SpeechAudioBufferRecognitionRequest> LinuxVoicePlatform::makeRecognitionRequest() {
  return std::make_shared<LinuxRecognitionRequest>();
}

std::unique_ptr<AudioEngine> LinuxVoicePlatform::makeAudioEngine() {
  return std::make_unique<LinuxAudioEngine>();
}

std::optional<std::string> LinuxVoicePlatform::readStandardInput() {
  std::string bytes;
  if (!standardInput_.read(&bytes)) return std::nullopt;
  return bytes;
}

void LinuxVoicePlatform::writeStandardOutputLine(std::string_view text) {
  // Held across both writes, so that output from another thread cannot land between the text and
  // its line feed.
  flockfile(stdout);
  fwrite_unlocked(text.data(), 1, text.size(), stdout);
  putc_unlocked('\n', stdout);
  funlockfile(stdout);
}

void LinuxVoicePlatform::flushStandardOutput() {
  fflush(stdout);
}

void LinuxVoicePlatform::writeStandardError(std::string_view text) {
  fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace tovra_voice
