/*
 * Runs the whole program against a simulated platform and reads the outcome from the journal that
 * platform keeps.
 */
#include "voice_test_support.h"

namespace tovra_voice {

std::optional<double> VoiceRun::timeOf(const std::string& what) const {
  for (const SimJournalEntry& entry : platform->world().journal())
    if (entry.what.starts_with(what)) return entry.time;
  return std::nullopt;
}

int VoiceRun::count(const std::string& what) const {
  int n = 0;
  // The comparison adds 0 or 1, so an empty `what` counts the entire journal.
  for (const SimJournalEntry& entry : platform->world().journal())
    n += entry.what.starts_with(what);
  return n;
}

VoiceRun runVoice(SimVoiceScenario scenario, std::vector<std::string> arguments) {
  VoiceRun run;
  run.platform = std::make_unique<SimVoicePlatform>(std::move(scenario));
  std::vector<const char*> argv = {"tovra-voice"};
  // Borrows each string's buffer, so `arguments` must stay unchanged until the run returns.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  run.status = runTovraVoice(static_cast<int>(argv.size()), argv.data(), *run.platform);
  return run;
}

SimVoiceScenario stoppedAt(double stopAt) {
  SimVoiceScenario scenario;
  // Replaces the whole input script, leaving "stop" as its sole entry.
  scenario.input = {{stopAt, "stop"}};
  return scenario;
}

}  // namespace tovra_voice
