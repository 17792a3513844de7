#include "tovra_voice.h"

#include <string>

#include "voice_cli.h"

namespace tovra_voice {

int runTovraVoice(int argc, const char* const* argv, VoicePlatform& platform) {
  // Taken as it is: neither trimmed nor validated; further arguments are ignored.
  std::string language = argc < 2 ? "zh-CN" : argv[1];
  auto cli = std::make_shared<VoiceCLI>(platform);
  cli->targetLanguage = language;
  platform.setDelegate(cli.get());
  platform.run();
  platform.setDelegate(nullptr);
  cli->releasePlatformObjects();
  return 0;
}

}  // namespace tovra_voice
