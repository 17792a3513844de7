// The control input on standard input and the orderly shutdown it starts.
#include "control_input.h"
#include "voice_cli.h"

namespace tovra_voice {
namespace {

constexpr double kFinalResultGraceSeconds = 0.5;

}  // namespace

void VoiceCLI::listenStdin() {
  std::shared_ptr<VoiceCLI> self = shared_from_this();
  platform_.dispatchBackground([self] { self->readControlInput(); });
}

// On the background thread: touches no field, only posts to the main thread. No line
// is kept: a host that never sends a line feed costs no memory.
void VoiceCLI::readControlInput() {
  ControlInputScanner input;
  for (;;) {
    std::optional<std::string> bytes = platform_.readStandardInput();
    if (!bytes || input.take(*bytes)) {
      std::shared_ptr<VoiceCLI> self = shared_from_this();
      platform_.dispatchMain([self] { self->stopAndExit(); });
      return;
    }
  }
}

void VoiceCLI::stopAndExit() {
  if (auto request = recognitionRequest.load()) request->endAudio();
  audioEngine->inputNode().removeTapOnBus(0);
  audioEngine->stop();
  std::weak_ptr<VoiceCLI> weakSelf = weak_from_this();
  platform_.dispatchMainAfter(kFinalResultGraceSeconds, [weakSelf] {
    if (std::shared_ptr<VoiceCLI> self = weakSelf.lock()) self->finishShutdown();
  });
}

void VoiceCLI::finishShutdown() {
  if (!hasSentFinal) emit("final", lastTranscript);
  if (recognitionTask) {
    recognitionTask->cancel();
    recognitionTask.reset();
  }
  // The tap was removed half a second ago, so no capture callback can still use it.
  recognitionRequest.store(nullptr);
  scheduleTermination();
}

}  // namespace tovra_voice
