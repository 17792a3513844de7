// startRecording, the capture callback and the result handler, on the sim.
#include <gtest/gtest.h>

#include "voice_test_support.h"

namespace tovra_voice {
namespace {

using Events = std::vector<std::string>;

struct UnavailableCase {
  const char* name;
  std::string language;
  SimVoiceScenario scenario;
};

void PrintTo(const UnavailableCase& c, std::ostream* os) {
  *os << c.name;
}

// The recognizer exists but cannot be used now, as opposed to a language for which there is no
// recognizer at all.
SimVoiceScenario unavailableRecognizer() {
  SimVoiceScenario scenario;
  scenario.recognizers["en-US"].available = false;
  return scenario;
}

class UnavailableRecognizer : public testing::TestWithParam<UnavailableCase> {};

// Both causes must look the same to the host: one error event naming the language, then the end of
// the process, with neither a request nor an engine ever started.
TEST_P(UnavailableRecognizer, ReportsTheLanguageAndEndsWithoutCapture) {
  SimVoiceScenario scenario = GetParam().scenario;
  scenario.input = {{0.01, "stop"}};
  VoiceRun run = runVoice(scenario, {GetParam().language});
  EXPECT_EQ(run.events(), Events{event("error", "语音识别不可用，语言: " + GetParam().language)});
  EXPECT_EQ(run.logLines().size(), 2u) << "only the launch handler's two log lines";
  for (const char* call : {"makeRecognitionRequest", "installTapOnBus", "prepare", "start",
                           "recognitionTask", "endAudio"})
    EXPECT_EQ(run.count(call), 0) << call;
  // The control input is started all the same; its stop only comes too late to matter.
  EXPECT_EQ(run.count("dispatchBackground"), 1);
  // A stop takes about 0.6 s to end the process (3.0 s to 3.6 s in CaptureLost below), so the stop
  // read at 0.01 s would end it near 0.61 s. An end at 0.1 s therefore comes from the error path,
  // and the single terminate call shows that the stop adds no second one.
  EXPECT_AT(run.platform->terminatedAt(), 0.1);
  EXPECT_EQ(run.platform->terminateCalls(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnavailableRecognizer,
    testing::Values(UnavailableCase{"NoRecognizerForLanguage", "xx-YY", SimVoiceScenario{}},
                    UnavailableCase{"RecognizerNotAvailable", "en-US", unavailableRecognizer()}),
    [](const testing::TestParamInfo<UnavailableCase>& info) { return info.param.name; });

// Pins the exact order of the platform calls made at launch, so a call added, dropped or moved
// there fails this test.
TEST(StartRecording, SetsUpRecognizerRequestAndTapBeforeStarting) {
  VoiceRun run = runVoice(stoppedAt(1.0));
  std::vector<std::string> calls;
  // The stop at 1.0 s keeps the shutdown's calls out of time 0. Log lines are left out because
  // other tests check their text and place.
  for (const SimJournalEntry& entry : run.platform->world().journal())
    if (entry.time == 0 && !entry.what.starts_with("stderr")) calls.push_back(entry.what);
  // The tap and the capture-lost handler must be in place before start, since buffers and a loss
  // can arrive as soon as the engine runs. The task comes after start, which works because the
  // request keeps audio appended before a task exists. The host reads "started" before any result
  // can be written, as the task does not exist yet.
  EXPECT_EQ(calls,
            (std::vector<std::string>{
                "makeAudioEngine", "launch", "authorizationStatus", "makeSpeechRecognizer zh-CN",
                "setDefaultTaskHint 1", "isAvailable", "makeRecognitionRequest",
                "setShouldReportPartialResults true", "setRequiresOnDeviceRecognition true",
                "outputFormatForBus 0", "installTapOnBus 0 1024 16000Hz", "setCaptureLostHandler",
                "prepare", "start", "stdout " + event("started", ""), "recognitionTask buffered=0",
                "recognitionTask returned", "dispatchBackground"}));
}

// A rate other than the usual 16000 Hz shows that the tap uses what outputFormatForBus returned
// and not a fixed value. The buffer size stays at 1024 frames whatever the rate.
TEST(StartRecording, TapTakesTheInputNodesFormat) {
  SimVoiceScenario scenario = stoppedAt(1.0);
  scenario.inputFormat = {48000, 2, AudioSampleKind::Int16};
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.count("installTapOnBus 0 1024 48000Hz"), 1);
}

// One answer of the recognizer, with the log line and the request setting that must both follow
// from it.
struct OnDeviceCase {
  bool supported;
  const char* logLine;
  const char* requirement;
};

void PrintTo(const OnDeviceCase& c, std::ostream* os) {
  *os << c.requirement;
}

class OnDeviceRecognition : public testing::TestWithParam<OnDeviceCase> {};

TEST_P(OnDeviceRecognition, RequiredExactlyWhenSupported) {
  SimVoiceScenario scenario = stoppedAt(1.0);
  scenario.recognizers["zh-CN"].supportsOnDevice = GetParam().supported;
  VoiceRun run = runVoice(scenario);
  ASSERT_GE(run.logLines().size(), 3u);
  EXPECT_EQ(run.logLines()[2], GetParam().logLine);
  EXPECT_EQ(run.count(GetParam().requirement), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnDeviceRecognition,
    testing::Values(OnDeviceCase{true, "[tovra-voice] using on-device recognition\n",
                                 "setRequiresOnDeviceRecognition true"},
                    OnDeviceCase{false, "[tovra-voice] using server-side recognition\n",
                                 "setRequiresOnDeviceRecognition false"}));

// The host gets no "started" event here, only the error. Its text is the full description with
// domain and code, not the short message, and the two differ in this scenario so that a mix-up
// shows.
TEST(EngineStartFailure, ReportsTheFullDescriptionAndNeverStarts) {
  SimVoiceScenario scenario = stoppedAt(0.05);
  scenario.engineStartError =
      VoiceError{"org.pulseaudio", 6, "Connection refused",
                 "Error Domain=org.pulseaudio Code=6 \"Connection refused\""};
  VoiceRun run = runVoice(scenario);
  const std::string description = "Error Domain=org.pulseaudio Code=6 \"Connection refused\"";
  EXPECT_EQ(run.events(), Events{event("error", "录音引擎启动失败: " + description)});
  // Two launch lines, the on-device line, the start attempt and the failure make five, so the
  // later stop logs nothing more.
  ASSERT_EQ(run.logLines().size(), 5u);
  EXPECT_EQ(run.logLines()[3], "[tovra-voice] starting audio engine...\n");
  EXPECT_EQ(run.logLines()[4], "[tovra-voice] audio engine FAILED: " + description + "\n");
  EXPECT_EQ(run.count("recognitionTask"), 0);
  // The failure ends the process at 0.1 s by itself; the stop at 0.05 s alone would take until
  // about 0.65 s.
  EXPECT_AT(run.platform->terminatedAt(), 0.1);
  // The stop read at 0.05 s runs the shutdown over the failed start harmlessly.
  EXPECT_AT(run.timeOf("endAudio"), 0.05);
  EXPECT_EQ(run.platform->terminateCalls(), 1);
}

// The microphone's server goes away mid-run: the host hears of it at once, and the
// stop still gives it the final line with what was heard before.
TEST(CaptureLost, IsARecognitionErrorAndTheStopStillGivesTheFinal) {
  SimVoiceScenario scenario = stoppedAt(3.0);
  scenario.recognition = {at(1.0).partialResult("hello")};
  const std::string description =
      "PulseAudio error 11: the recording stopped: Connection terminated";
  scenario.captureLoss = SimCaptureLoss{1.5, {"PulseAudio", 11, "lost", description}};
  VoiceRun run = runVoice(scenario);
  // The recognizer gives no final result here, so the last line falls back on the latest partial
  // text, "hello". The loss adds an error event but does not end the run.
  EXPECT_EQ(run.events(),
            (Events{event("started", ""), event("partial", "hello"),
                    event("error", "识别错误: " + description), event("final", "hello")}));
  EXPECT_AT(run.timeOf("stdout " + event("error", "识别错误: " + description)), 1.5);
  EXPECT_EQ(run.logLines().back(), "[tovra-voice] audio capture lost: " + description + "\n");
  // 1.5 s at 16000 Hz is 24000 frames, or 23.4 buffers of 1024, so 23 whole buffers arrive before
  // the loss and none after it.
  EXPECT_EQ(run.platform->world().appends().sequences.size(),
            static_cast<size_t>(1.5 * 16000 / 1024));
  EXPECT_AT(run.platform->terminatedAt(), 3.6);
}

// The loss at 1.2 s falls between the stop at 1.0 s and the end of the process about 0.6 s later.
// By then the end of capture is expected, so neither an event nor a log line may appear. Nothing
// was recognized, so the final text is empty.
TEST(CaptureLost, AfterTheStopIsNotReported) {
  SimVoiceScenario scenario = stoppedAt(1.0);
  scenario.captureLoss = SimCaptureLoss{1.2, {"PulseAudio", 11, "lost", "lost"}};
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.events(), (Events{event("started", ""), event("final", "")}));
  EXPECT_EQ(run.count("capture lost"), 0);
}

// Each partial replaces the one before it and is not a piece to be joined on. The final arrives at
// 1.6 s, well before the stop at 3.0 s, which must not write a second one.
TEST(Results, PartialsCarryTheWholeTextAndTheFinalEndsIt) {
  SimVoiceScenario scenario = stoppedAt(3.0);
  scenario.recognition = {at(1.0).partialResult("你"), at(1.2).partialResult("你好"),
                          at(1.4).partialResult("你好世"), at(1.6).finalResult("你好世界")};
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.events(),
            (Events{event("started", ""), event("partial", "你"), event("partial", "你好"),
                    event("partial", "你好世"), event("final", "你好世界")}))
      << "no fallback final once the recognizer's own was written";
}

// Results are passed on without comparing them with the last one, so the host sees "same" twice.
TEST(Results, EveryResultIsWrittenAlsoWhenRepeatedOrEmpty) {
  SimVoiceScenario scenario = stoppedAt(3.0);
  scenario.recognition = {at(1.0).partialResult("same"), at(1.1).partialResult("same"),
                          at(1.2).partialResult("")};
  VoiceRun run = runVoice(scenario);
  // The empty result also empties the text that the shutdown falls back on.
  EXPECT_EQ(run.events(),
            (Events{event("started", ""), event("partial", "same"), event("partial", "same"),
                    event("partial", ""), event("final", "")}));
}

// A final result does not close the handler: later partials and a second final go out as they
// come. The stop at 3.0 s adds no third final.
TEST(Results, ResultsAfterAFinalAreStillWritten) {
  SimVoiceScenario scenario = stoppedAt(3.0);
  scenario.recognition = {at(1.0).finalResult("one"), at(1.5).partialResult("one two"),
                          at(2.0).finalResult("one two three")};
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.events(), (Events{event("started", ""), event("final", "one"),
                                  event("partial", "one two"), event("final", "one two three")}));
}

struct ErrorCase {
  const char* name;
  VoiceError error;
  bool reported;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class RecognitionErrors : public testing::TestWithParam<ErrorCase> {};

// The error comes at 1.0 s and a partial at 2.0 s, so seeing "after" proves that the error ended
// neither the recognition nor the process.
TEST_P(RecognitionErrors, DropsOnlyTheOneDomainAndCodeAndRecognitionGoesOn) {
  SimVoiceScenario scenario = stoppedAt(3.0);
  scenario.recognition = {at(1.0).withError(GetParam().error), at(2.0).partialResult("after")};
  VoiceRun run = runVoice(scenario);
  Events expected = {event("started", "")};
  // Recognition errors show the user message, unlike engine failures and capture losses, which
  // show the full description.
  if (GetParam().reported)
    expected.push_back(event("error", "识别错误: " + GetParam().error.localizedDescription));
  expected.push_back(event("partial", "after"));
  expected.push_back(event("final", "after"));
  EXPECT_EQ(run.events(), expected);
}

// The neighbours of the dropped error change one thing each: the code, the domain, or only the
// letter case of the domain. All are reported, so both parts must match exactly. The last case
// puts quotes and a line feed in the message, which must still come out as one event line.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecognitionErrors,
    testing::Values(
        ErrorCase{"Dropped", kDroppedError, false},
        ErrorCase{"SameDomainOtherCode",
                  {"kAFAssistantErrorDomain", 203, "Retry", "Error Domain=... Code=203"},
                  true},
        ErrorCase{"OtherDomainSameCode", {"kLSRErrorDomain", 216, "Busy", "Busy (216)"}, true},
        ErrorCase{
            "DomainDiffersInCase", {"kafassistanterrordomain", 216, "Odd", "Odd (216)"}, true},
        ErrorCase{"DescriptionNeedsEscaping", {"d", 1, "bad \"x\"\nline", "full"}, true}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// One handler call can carry both a result and an error. Dropping the error in the second call
// must not drop its result: "b" is still written and becomes the final text.
TEST(Results, ResultAndErrorInOneCallWriteTheResultFirst) {
  SimVoiceScenario scenario = stoppedAt(3.0);
  VoiceError error{"d", 7, "broken", "broken (7)"};
  scenario.recognition = {at(1.0).partialResult("a").withError(error),
                          at(1.5).partialResult("b").withError(kDroppedError)};
  VoiceRun run = runVoice(scenario);
  EXPECT_EQ(run.events(),
            (Events{event("started", ""), event("partial", "a"), event("error", "识别错误: broken"),
                    event("partial", "b"), event("final", "b")}));
}

// The result is delivered while recognitionTask is still running, before the caller holds the
// task. Its line must come after the return, which holds only if the handler queues the work
// through dispatchMain and does not write directly.
TEST(Results, AJobNeverRunsInsideTheHandlerCallThatQueuedIt) {
  SimVoiceScenario scenario = stoppedAt(1.0);
  scenario.recognition = {duringTaskCreation().partialResult("early")};
  VoiceRun run = runVoice(scenario);
  std::vector<std::string> order;
  for (const SimJournalEntry& entry : run.platform->world().journal())
    if (entry.what.starts_with("recognitionTask returned") ||
        entry.what == "stdout " + event("partial", "early"))
      order.push_back(entry.what);
  EXPECT_EQ(order, (std::vector<std::string>{"recognitionTask returned",
                                             "stdout " + event("partial", "early")}));
}

TEST(Threads, OnlyTheMainThreadWritesEventsAndEveryLineIsFlushed) {
  SimVoiceScenario scenario = stoppedAt(2.0);
  // The final comes 0.1 s after endAudio, during the shutdown, so it is used and no fallback is
  // added: started, partial, error and final make the four events.
  scenario.recognition = {at(0.3).partialResult("a"), at(0.7).withError({"d", 1, "e", "e"}),
                          afterEndAudio(0.1).finalResult("a b")};
  VoiceRun run = runVoice(scenario);
  ASSERT_EQ(run.events().size(), 4u);
  for (const SimOutputLine& line : run.platform->output()) {
    EXPECT_TRUE(line.onMainThread) << line.text;
    EXPECT_TRUE(line.flushed) << line.text;
  }
  // Results and input really do arrive off the main thread in the sim; without this check the one
  // above could pass with no thread change at all.
  for (const SimJournalEntry& entry : run.platform->world().journal()) {
    if (entry.what.starts_with("deliver") || entry.what.starts_with("read")) {
      EXPECT_FALSE(entry.onMainThread) << entry.what << " comes from a platform thread";
    }
  }
}

TEST(Capture, EveryBufferReachesTheRequestInOrderOffTheMainThread) {
  VoiceRun run = runVoice(stoppedAt(1.0));
  SimAppendRecord appends = run.platform->world().appends();
  // 1024 frames at 16 kHz: one buffer every 64 ms, 15 of them in the first second.
  ASSERT_EQ(appends.sequences.size(), 15u);
  // Comparing each number with its index catches a lost, repeated or swapped buffer, which the
  // count alone would not.
  for (size_t i = 0; i < appends.sequences.size(); ++i) EXPECT_EQ(appends.sequences[i], int(i));
  EXPECT_EQ(appends.onMainThread, 0);
  EXPECT_EQ(appends.afterEndAudio, 0);
}

}  // namespace
}  // namespace tovra_voice
