// The control input and the orderly shutdown, in virtual time, on the sim.
#include <gtest/gtest.h>

#include "voice_test_support.h"

namespace tovra_voice {
namespace {

using Events = std::vector<std::string>;

// stopAndExit() takes its three steps at 2.0 and finishShutdown() follows after the 0.5 s grace,
// at 2.5; the process is expected to end 0.1 s later. The recognizer gave no final result, so its
// last partial, "hello", is written as the final.
TEST(Shutdown, TimelineFromTheStopLine) {
  SimVoiceScenario scenario = stoppedAt(2.0);
  scenario.recognition = {at(1.0).partialResult("hello")};
  VoiceRun run = runVoice(scenario);
  EXPECT_AT(run.timeOf("endAudio"), 2.0);
  EXPECT_AT(run.timeOf("removeTapOnBus 0"), 2.0);
  EXPECT_AT(run.timeOf("stop"), 2.0);
  EXPECT_AT(run.timeOf("stdout " + event("final", "hello")), 2.5);
  EXPECT_AT(run.timeOf("cancel"), 2.5);
  EXPECT_AT(run.platform->terminatedAt(), 2.6);
  EXPECT_EQ(run.status, 0);

  // Times cannot tell apart steps of the same instant, so the journal settles their order: the
  // request ends before the tap goes, and the final line is written before the task is cancelled.
  std::vector<std::string> order;
  for (const SimJournalEntry& entry : run.platform->world().journal()) {
    // Entries that begin with "read" are left out, so the test does not fix where they fall among
    // the shutdown steps.
    if (entry.time < 2.0 || entry.what.starts_with("read")) continue;
    order.push_back(entry.what);
    if (entry.what == "terminate") break;
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"endAudio", "removeTapOnBus 0", "stop",
                                      "stdout " + event("final", "hello"), "cancel", "terminate"}));
}

TEST(Shutdown, IgnoredLinesKeepReadingAndLinesAfterStopAreNeverRead) {
  SimVoiceScenario scenario;
  scenario.input = {{0.5, "hello"}, {0.6, ""},        {0.7, "stop now"},
                    {0.8, "st op"}, {1.0, " Stop\r"}, {1.1, "more"}};
  scenario.inputEndsAt = 1.2;
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.platform->inputLinesRead(), 5);
  EXPECT_AT(run.timeOf("endAudio"), 1.0);
  // The end of input at 1.2 must not start a second shutdown.
  EXPECT_EQ(run.count("endAudio"), 1);
  EXPECT_EQ(run.events(), (Events{event("started", ""), event("final", "")}));
  EXPECT_EQ(run.logLines().size(), 5u) << "ignored lines are not logged";
}

// A host that writes without line feeds: the flood is one line, "stop" at its end
// is part of it, and the stop command still ends the run once a line holds it alone.
TEST(Shutdown, UnterminatedFloodIsOneIgnoredLineAndAStopSplitAcrossWritesCounts) {
  // Entries marked false carry no line feed. The first line is therefore 8 MiB of x followed by
  // the "stop" of 0.6, and the second is "  StoP\r", put together from the writes at 0.7 and 0.8.
  SimVoiceScenario scenario;
  scenario.input = {
      {0.5, std::string(8 << 20, 'x'), false}, {0.6, "stop"}, {0.7, "  St", false}, {0.8, "oP\r"}};
  VoiceRun run = runVoice(scenario);
  EXPECT_AT(run.timeOf("endAudio"), 0.8);
  EXPECT_EQ(run.events(), (Events{event("started", ""), event("final", "")}));
}

// When the input ends, readControlInput() takes the same path as for the stop command: 1.5 plus
// 0.5 s of grace plus 0.1 s gives 2.1. The partial "so far" is repeated as the final because no
// real one came.
TEST(Shutdown, EndOfInputShutsDownLikeStop) {
  SimVoiceScenario scenario;
  scenario.input = {{0.4, "not yet"}};
  scenario.inputEndsAt = 1.5;
  scenario.recognition = {at(1.0).partialResult("so far")};
  VoiceRun run = runVoice(scenario);
  EXPECT_AT(run.timeOf("endAudio"), 1.5);
  EXPECT_EQ(run.events(),
            (Events{event("started", ""), event("partial", "so far"), event("final", "so far")}));
  EXPECT_AT(run.platform->terminatedAt(), 2.1);
}

// The shutdown begins at time 0, yet "started" is still expected first. An empty transcript is
// written as a final line and not left out, so the host need not handle a run without one.
TEST(Shutdown, InputAlreadyClosedAtStartStillGivesAnEmptyFinal) {
  SimVoiceScenario scenario;
  scenario.inputEndsAt = 0;
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.events(), (Events{event("started", ""), event("final", "")}));
  EXPECT_AT(run.timeOf("stdout " + event("final", "")), 0.5);
  EXPECT_AT(run.platform->terminatedAt(), 0.6);
}

// A recognizer script with the complete list of events the host must see. The name becomes part of
// the test name, so it has to be unique and free of blanks and punctuation.
struct FinalCase {
  const char* name;
  std::vector<SimRecognitionStep> recognition;
  Events events;
};

// gtest finds this by argument-dependent lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const FinalCase& c, std::ostream* os) {
  *os << c.name;
}

class FinalLine : public testing::TestWithParam<FinalCase> {};

// Stop at 2.0 s: the recognizer has until 2.5 s to deliver its final result.
TEST_P(FinalLine, HostReceivesExactlyOneFinal) {
  SimVoiceScenario scenario = stoppedAt(2.0);
  scenario.recognition = GetParam().recognition;
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.events(), GetParam().events);
  // The same end time holds for each case: a final result that arrives early does not shorten the
  // grace period.
  EXPECT_AT(run.platform->terminatedAt(), 2.6);
}

// The window closes at 2.5, so a result 0.3 s after the end of audio is in time at 2.3, while one
// after 0.7 s would come at 2.7, when the run is already over. Steps on cancel happen inside
// finishShutdown(), after its fallback final, which it skips if hasSentFinal is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinalLine,
    testing::Values(FinalCase{"RecognizerFinalBeforeStop",
                              {at(1.0).partialResult("a"), at(1.5).finalResult("a b")},
                              {event("started", ""), event("partial", "a"), event("final", "a b")}},
                    FinalCase{"RecognizerFinalWithinTheWindow",
                              {at(1.0).partialResult("a"), afterEndAudio(0.3).finalResult("a b")},
                              {event("started", ""), event("partial", "a"), event("final", "a b")}},
                    FinalCase{"PartialsWithinTheWindowThenFallback",
                              {at(1.0).partialResult("a"), afterEndAudio(0.2).partialResult("a b")},
                              {event("started", ""), event("partial", "a"), event("partial", "a b"),
                               event("final", "a b")}},
                    FinalCase{"RecognizerTooLateFallsBackOnTheLastPartial",
                              {at(1.0).partialResult("a"), afterEndAudio(0.7).finalResult("a b")},
                              {event("started", ""), event("partial", "a"), event("final", "a")}},
                    FinalCase{"NothingRecognizedFallsBackOnEmpty",
                              {},
                              {event("started", ""), event("final", "")}},
                    // A final that only arrives once the fallback has been written would be a
                    // second final line: it is not written.
                    FinalCase{"FinalDeliveredOnCancelIsNotASecondFinal",
                              {at(1.0).partialResult("a"), onCancel().finalResult("a b")},
                              {event("started", ""), event("partial", "a"), event("final", "a")}},
                    FinalCase{"RecognizerFinalThenAnotherOnCancel",
                              {at(1.0).finalResult("a"), onCancel().finalResult("a b")},
                              {event("started", ""), event("final", "a")}}),
    [](const testing::TestParamInfo<FinalCase>& info) { return info.param.name; });

// One recognizer step that fails during the shutdown, with the events expected for it; the name
// follows the same rules as in FinalCase.
struct LateErrorCase {
  const char* name;
  SimRecognitionStep step;
  Events events;
};

void PrintTo(const LateErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class ErrorsDuringShutdown : public testing::TestWithParam<LateErrorCase> {};

// A late error neither replaces the final line nor moves the end of the run.
TEST_P(ErrorsDuringShutdown, AreReportedUnlessDropped) {
  SimVoiceScenario scenario = stoppedAt(2.0);
  scenario.recognition = {GetParam().step};
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.events(), GetParam().events);
  EXPECT_AT(run.platform->terminatedAt(), 2.6);
}

// Only "network" shows up in the expected events; the longer text with the code does not.
const VoiceError kNetworkError{"kAFAssistantErrorDomain", 1101, "network", "network (1101)"};

// The order of events shows when the error came. In the window it arrives at 2.2, before the final
// of 2.5; on cancel it follows the final, which finishShutdown() writes first. kDroppedError must
// leave no event at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorsDuringShutdown,
    testing::Values(LateErrorCase{"InTheWindow",
                                  afterEndAudio(0.2).withError(kNetworkError),
                                  {event("started", ""), event("error", "识别错误: network"),
                                   event("final", "")}},
                    LateErrorCase{"DroppedOnCancel",
                                  onCancel().withError(kDroppedError),
                                  {event("started", ""), event("final", "")}},
                    LateErrorCase{"OtherOnCancel",
                                  onCancel().withError(kNetworkError),
                                  {event("started", ""), event("final", ""),
                                   event("error", "识别错误: network")}}),
    [](const testing::TestParamInfo<LateErrorCase>& info) { return info.param.name; });

// With no recognition request, stopAndExit() skips endAudio but still removes the tap and stops
// the engine. The failed start ends the process at 0.1, before the grace period would be over at
// 0.52, so no final line follows the error and terminate is called once.
TEST(Shutdown, StopAfterAFailedStartEndsThroughTheFailuresTermination) {
  SimVoiceScenario scenario;
  scenario.input = {{0.02, "stop"}};
  VoiceRun run = runVoice(scenario, {"xx-YY"});
  EXPECT_EQ(run.count("endAudio"), 0) << "there is no request to end";
  EXPECT_AT(run.timeOf("removeTapOnBus 0"), 0.02);
  EXPECT_AT(run.timeOf("stop"), 0.02);
  EXPECT_EQ(run.events(), Events{event("error", "语音识别不可用，语言: xx-YY")});
  EXPECT_AT(run.platform->terminatedAt(), 0.1);
  EXPECT_EQ(run.platform->terminateCalls(), 1);
}

// Fifteen buffers fit one second at 16 kHz: 1024 frames last 0.064 s, so the 15th is complete at
// 0.96 s and a 16th would be at 1.024 s, after the stop.
TEST(Shutdown, NoBufferReachesTheRequestAfterItsAudioEnded) {
  SimVoiceScenario scenario = stoppedAt(1.0);
  scenario.recognition = {afterEndAudio(0.3).partialResult("x")};
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.platform->world().appends().afterEndAudio, 0);
  EXPECT_EQ(run.platform->world().appends().sequences.size(), 15u);
}

}  // namespace
}  // namespace tovra_voice
