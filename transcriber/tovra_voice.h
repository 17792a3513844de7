// Start-up of tovra-voice: takes the language from the command line and runs
// the one VoiceCLI instance as the application's delegate until it terminates.
#pragma once

#include "platform.h"

namespace tovra_voice {

// argv[1] is the recognition language ("zh-CN" when absent). Returns the exit
// status, always 0, should the platform's event loop ever return.
int runTovraVoice(int argc, const char* const* argv, VoicePlatform& platform);

}  // namespace tovra_voice
