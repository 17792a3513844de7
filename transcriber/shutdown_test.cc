#include <gtest/gtest.h>

#include "voice_test_support.h"

namespace tovra_voice {
namespace {

TEST(Shutdown, Smoke) {
  SimVoiceScenario scenario = stoppedAt(2.0);
  scenario.recognition = {at(1.0).partialResult("hello")};
  VoiceRun run = runVoice(scenario, {"en-US"});
  for (auto& e : run.platform->world().journal()) printf("%.3f %s %d\n", e.time, e.what.c_str(), e.onMainThread);
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace tovra_voice
