#include "tovra_voice.h"

namespace tovra_voice {

int runTovraVoice(int argc, const char* const* argv, VoicePlatform& platform) {
  (void)argc;
  (void)argv;
  platform.run();
  return 0;
}

}  // namespace tovra_voice
