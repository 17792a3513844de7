#include "voice_cli.h"

#include "event_line.h"

namespace tovra_voice {
namespace {

constexpr double kTerminationDelaySeconds = 0.1;
constexpr const char* kAuthorizationDeniedText =
    "语音识别权限被拒绝，请在系统设置 → 隐私与安全性 → 语音识别中授权";

}  // namespace

VoiceCLI::VoiceCLI(VoicePlatform& platform)
    : platform_(platform), audioEngine(platform.makeAudioEngine()) {}

VoiceCLI::~VoiceCLI() = default;

void VoiceCLI::applicationDidFinishLaunching() {
  log("app launched, lang=" + targetLanguage);
  long status = platform_.speechAuthorizationStatus();
  log("speech status=" + std::to_string(status) + " (0=notDet,1=denied,2=restricted,3=authorized)");
  if (status == 1 || status == 2) {
    emit("error", kAuthorizationDeniedText);
    scheduleTermination();
    return;
  }
  startRecording(targetLanguage);
  listenStdin();
}

void VoiceCLI::emit(const std::string& type, const std::string& text) {
  platform_.writeStandardOutputLine(formatEventLine(type, text));
  platform_.flushStandardOutput();
}

void VoiceCLI::log(const std::string& message) {
  platform_.writeStandardError("[tovra-voice] " + escapeLogText(message) + "\n");
}

void VoiceCLI::scheduleTermination() {
  VoicePlatform* platform = &platform_;
  platform_.dispatchMainAfter(kTerminationDelaySeconds, [platform] { platform->terminate(); });
}

// Runs after the event loop has returned. The task and the tap are ended here,
// while this function still owns the instance, so that a capture or recognition
// thread never holds the last reference and never ends up destroying its own
// engine or task.
void VoiceCLI::releasePlatformObjects() {
  recognitionTask.reset();
  audioEngine->inputNode().removeTapOnBus(0);
  audioEngine->stop();
  recognitionRequest.store(nullptr);
  speechRecognizer.reset();
}

}  // namespace tovra_voice
