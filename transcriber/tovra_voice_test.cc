// Start-up, the launch handler and the authorization check, on the sim.
#include <gtest/gtest.h>

#include "voice_test_support.h"

namespace tovra_voice {
namespace {

// Ends with the line feed, so it completes an expected log line.
const std::string kStatusLegend = " (0=notDet,1=denied,2=restricted,3=authorized)\n";
const std::string kDeniedText = "语音识别权限被拒绝，请在系统设置 → 隐私与安全性 → 语音识别中授权";

// One command line and the language it must lead to; `arguments` leaves out the program name, so
// an empty list means that no language was given.
struct LanguageCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string language;
};

// Found by GoogleTest through the argument's namespace, so that a failure shows the case name
// instead of the raw bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* os) {
  *os << c.name;
}

class StartupLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(StartupLanguage, TakesTheFirstArgumentAsItIs) {
  SimVoiceScenario scenario = stoppedAt(1.0);
  // Gives the empty language a recognizer. " en-US" has none, yet the counts below hold for it as
  // well, because the platform journals the request before it looks the language up.
  scenario.recognizers[""] = {};
  VoiceRun run = runVoice(scenario, GetParam().arguments);
  const std::string& language = GetParam().language;
  // Stops the test here when there is no log, since the next line reads the first entry.
  ASSERT_FALSE(run.logLines().empty());
  EXPECT_EQ(run.logLines()[0], "[tovra-voice] app launched, lang=" + language + "\n");
  EXPECT_EQ(run.count("makeSpeechRecognizer " + language), 1);
  // Without a language this counts requests for every language, so the two counts together rule
  // out a second recognizer for another one.
  EXPECT_EQ(run.count("makeSpeechRecognizer"), 1);
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupLanguage,
    testing::Values(LanguageCase{"NoArgumentMeansZhCN", {}, "zh-CN"},
                    LanguageCase{"FurtherArgumentsIgnored", {"en-US", "ja-JP"}, "en-US"},
                    LanguageCase{"EmptyArgumentKept", {""}, ""},
                    LanguageCase{"NotTrimmed", {" en-US"}, " en-US"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

// The language reaches the recognizer unchanged, but cannot split the log line
// or put invalid UTF-8 on standard error.
TEST(StartupLanguageLog, ControlCharactersAndInvalidBytesAreEscapedInTheLogOnly) {
  // Holds a line feed, a carriage return and a byte that is never valid in UTF-8. The log must
  // show the first two as backslash escapes and the third as U+FFFD, the bytes EF BF BD.
  const std::string language = "en\nUS\r\xff";
  // The default scenario has recognizers for "zh-CN" and "en-US" only, so this language gets none
  // and the run ends with the error event, without any scripted input.
  VoiceRun run = runVoice(SimVoiceScenario{}, {language});
  EXPECT_EQ(run.logLines(),
            (std::vector<std::string>{"[tovra-voice] app launched, lang=en\\nUS\\r\xEF\xBF\xBD\n",
                                      "[tovra-voice] speech status=3" + kStatusLegend}));
  EXPECT_EQ(run.count("makeSpeechRecognizer " + language), 1);
  EXPECT_EQ(run.events(),
            (std::vector<std::string>{event("error", "语音识别不可用，语言: " + language)}));
}

TEST(Launch, NormalRunLogsInOrderAndTheLaunchHandlerRunsOnce) {
  VoiceRun run = runVoice(stoppedAt(1.0), {"en-US"});
  // Compares the whole list, so an extra, missing or reordered log line fails too.
  EXPECT_EQ(run.logLines(), (std::vector<std::string>{
                                "[tovra-voice] app launched, lang=en-US\n",
                                "[tovra-voice] speech status=3" + kStatusLegend,
                                "[tovra-voice] using on-device recognition\n",
                                "[tovra-voice] starting audio engine...\n",
                                "[tovra-voice] audio engine started\n",
                            }));
  // run() counts a launch right before it calls the delegate's launch handler, so one launch means
  // at most one call.
  EXPECT_EQ(run.platform->launches(), 1);
  EXPECT_EQ(run.platform->terminateCalls(), 1);
}

class RefusedAuthorization : public testing::TestWithParam<long> {};

TEST_P(RefusedAuthorization, WritesOnlyTheErrorAndNeverReadsInput) {
  SimVoiceScenario scenario;
  scenario.authorizationStatus = GetParam();
  // Readable at 0.01, well before the expected end at 0.1: a reader, had one been started, would
  // have had time to take the line. That gives the zero checks on background work and lines read
  // their meaning.
  scenario.input = {{0.01, "stop"}};
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.events(), std::vector<std::string>{event("error", kDeniedText)});
  EXPECT_EQ(run.logLines(),
            (std::vector<std::string>{
                "[tovra-voice] app launched, lang=zh-CN\n",
                "[tovra-voice] speech status=" + std::to_string(GetParam()) + kStatusLegend}));
  EXPECT_EQ(run.count("makeSpeechRecognizer"), 0);
  EXPECT_EQ(run.count("dispatchBackground"), 0);
  EXPECT_EQ(run.platform->inputLinesRead(), 0);
  // The run does not end at the moment of the error but 0.1 virtual seconds after the launch at
  // time 0.
  EXPECT_AT(run.platform->terminatedAt(), 0.1);
  EXPECT_EQ(run.status, 0);
}

// The two refusing values of the legend: 1 is denied, 2 is restricted.
INSTANTIATE_TEST_SUITE_P(DeniedAndRestricted, RefusedAuthorization, testing::Values(1, 2));

class AcceptedAuthorization : public testing::TestWithParam<long> {};

// Not determined and unknown values go on like authorized; the value is logged in decimal.
TEST_P(AcceptedAuthorization, StartsRecognitionAndLogsTheValue) {
  SimVoiceScenario scenario = stoppedAt(1.0);
  scenario.authorizationStatus = GetParam();
  VoiceRun run = runVoice(scenario);
  // Guards the index 1 used below.
  ASSERT_GE(run.logLines().size(), 2u);
  EXPECT_EQ(run.logLines()[1],
            "[tovra-voice] speech status=" + std::to_string(GetParam()) + kStatusLegend);
  // The scenario scripts no recognition steps, so the final event carries an empty text.
  EXPECT_EQ(run.events(), (std::vector<std::string>{event("started", ""), event("final", "")}));
  // The end comes 0.6 virtual seconds after the 1.0 passed to stoppedAt.
  EXPECT_AT(run.platform->terminatedAt(), 1.6);
}

// 0 and 3 are in the legend as not determined and authorized; 4, 42 and -1 lie outside it, and -1
// also checks that the sign is logged.
INSTANTIATE_TEST_SUITE_P(Values, AcceptedAuthorization, testing::Values(0, 3, 4, 42, -1));

// One way through a run, chosen by scenario and arguments, after which nothing may stay alive.
struct OwnershipCase {
  const char* name;
  SimVoiceScenario scenario;
  std::vector<std::string> arguments;
};

void PrintTo(const OwnershipCase& c, std::ostream* os) {
  *os << c.name;
}

// The platform hands this error to the audio engine it makes, so the run takes the path on which
// the engine fails to start.
SimVoiceScenario withEngineFailure() {
  SimVoiceScenario scenario = stoppedAt(1.0);
  scenario.engineStartError = VoiceError{"com.example.audio", 5, "no mic", "no mic (5)"};
  return scenario;
}

class Ownership : public testing::TestWithParam<OwnershipCase> {};

// Every platform object is released by the time the entry returns, also when
// the sim still holds the callbacks: they refer to the instance only weakly,
// and calling them late does nothing.
TEST_P(Ownership, ReleasesEverythingAndLateCallbacksDoNothing) {
  SimVoiceScenario scenario = GetParam().scenario;
  // Replaces the case's script with one partial result at 0.5, before the 1.0 given to stoppedAt,
  // so the handler has something to deliver during a normal run.
  scenario.recognition = {at(0.5).partialResult("a")};
  VoiceRun run = runVoice(scenario, GetParam().arguments);
  // The world still holds copies of the callbacks at this point, so a callback that owned a
  // platform object would keep the count above zero.
  EXPECT_EQ(run.platform->world().liveObjects, 0);

  size_t eventsBefore = run.events().size();
  // A step sent to the main loop after its end is dropped and counted. An unchanged number
  // therefore shows that the late callbacks did not even try to dispatch, which the event count
  // alone could not tell.
  int droppedBefore = run.platform->stepsDroppedAfterEnd();
  // An empty callback means that the run never handed one over. With "xx-YY" there is no
  // recognizer, hence no recognition task and no result handler to call.
  if (AudioTapBlock tap = run.platform->world().retainedTapBlock()) {
    int16_t sample = 0;
    tap(AudioPCMBuffer{{16000, 1, AudioSampleKind::Int16}, 1, &sample}, AudioTime{});
  }
  if (SpeechResultHandler handler = run.platform->world().retainedResultHandler()) {
    // Result and error are passed together, so that neither branch of the handler may react.
    SpeechRecognitionResult result{{"late"}, true};
    VoiceError error{"x", 1, "late", "late"};
    handler(&result, &error);
  }
  EXPECT_EQ(run.events().size(), eventsBefore);
  EXPECT_EQ(run.platform->stepsDroppedAfterEnd(), droppedBefore);
}

// The scenario lists no recognizer for "xx-YY", so that case covers the early exit.
INSTANTIATE_TEST_SUITE_P(Paths, Ownership,
                         testing::Values(OwnershipCase{"Recognition", stoppedAt(1.0), {}},
                                         OwnershipCase{"EngineFailure", withEngineFailure(), {}},
                                         OwnershipCase{"NoRecognizer", stoppedAt(1.0), {"xx-YY"}}),
                         [](const testing::TestParamInfo<OwnershipCase>& info) {
                           return info.param.name;
                         });

TEST(Ownership, RunThatNeverTerminatesStillReleasesEverything) {
  SimVoiceScenario scenario;  // standard input stays open: only the time limit ends the loop
  // Nothing due after 3 virtual seconds happens any more. The loop then marks itself stalled and
  // returns without terminate, which is why terminatedAt stays empty while the status is still 0.
  scenario.timeLimit = 3;
  VoiceRun run = runVoice(scenario);
  EXPECT_TRUE(run.platform->stalled());
  EXPECT_FALSE(run.platform->terminatedAt());
  EXPECT_EQ(run.platform->world().liveObjects, 0);
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace tovra_voice
