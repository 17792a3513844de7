// Running tovra-voice against the sim backend in logic tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "event_line.h"
#include "sim_voice_platform.h"
#include "tovra_voice.h"

namespace tovra_voice {

struct VoiceRun {
  std::unique_ptr<SimVoicePlatform> platform;
  int status = -1;

  std::vector<std::string> events() const { return platform->outputTexts(); }
  std::vector<std::string> logLines() const { return platform->errorLines(); }
  // Virtual time of the first journal entry that is `what`, or that starts with it.
  std::optional<double> timeOf(const std::string& what) const;
  int count(const std::string& what) const;
};

// Runs tovra-voice with `arguments` after the program name, to its end.
VoiceRun runVoice(SimVoiceScenario scenario, std::vector<std::string> arguments = {});

inline std::string event(const std::string& type, const std::string& text) {
  return formatEventLine(type, text);
}

// Virtual times are sums of decimal fractions: compare them with a tolerance.
#define EXPECT_AT(time, expected)                     \
  do {                                                \
    std::optional<double> actual_ = (time);           \
    ASSERT_TRUE(actual_.has_value()) << #time;        \
    EXPECT_NEAR(*actual_, (expected), 1e-9) << #time; \
  } while (0)

// A running recognition that stops on the line "stop" at `stopAt`.
SimVoiceScenario stoppedAt(double stopAt);

const VoiceError kDroppedError{"kAFAssistantErrorDomain", 216, "dropped", "dropped (216)"};

}  // namespace tovra_voice
