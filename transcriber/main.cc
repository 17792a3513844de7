// tovra-voice on Linux: the only file that names the concrete backend.

#include <unistd.h>

#include <cstdio>

#include "detached_work.h"
#include "linux_voice_platform.h"
#include "standard_streams.h"
#include "tovra_voice.h"

// Present only in builds with LeakSanitizer.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

// A model still loading, or an utterance still being decoded after the shutdown, runs
// on detached work. The C library's exit clean-up would tear down stdio under it, so the
// process leaves directly, after the leak check that exit would have run.
[[noreturn]] void leaveWhileDetachedWorkRuns(int status) {
  fflush(stdout);
  fflush(stderr);
  if (__lsan_do_leak_check != nullptr) __lsan_do_leak_check();
  _exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  tovra_voice::occupyClosedStandardDescriptors();
  tovra_voice::ignoreBrokenPipes();
  int status = 0;
  {
    tovra_voice::LinuxVoicePlatform platform;
    status = tovra_voice::runTovraVoice(argc, argv, platform);
  }
  if (tovra_voice::detachedWorkRunning() > 0) leaveWhileDetachedWorkRuns(status);
  return status;
}
