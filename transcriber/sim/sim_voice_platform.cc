/*
 * Runs an application on a simulated platform: one thread plays the main loop, and actor threads
 * do the waiting work. Steps reach the loop through two queues, one for immediate steps and one
 * ordered by virtual deadline, and any thread may add to them under the mutex. The loop empties
 * the present moment before it moves the clock, and stops on terminate, on the time limit or when
 * nothing is left to wait for. Factories build sim objects from the scenario, and reads and writes
 * go through scripted input and recorded output. Ending the loop shuts the scheduler down, which
 * frees every waiting actor.
 */
#include "sim_voice_platform.h"

namespace tovra_voice {

SimVoicePlatform::SimVoicePlatform(SimVoiceScenario scenario) : scenario_(std::move(scenario)) {}

SimVoicePlatform::~SimVoicePlatform() {
  // Shutdown comes before the joins: a thread still in an open-ended wait would otherwise never
  // finish.
  world_.scheduler.shutdown();
  for (std::thread& thread : backgroundThreads_) thread.join();
}

void SimVoicePlatform::setDelegate(ApplicationDelegate* delegate) {
  delegate_ = delegate;
}

void SimVoicePlatform::run() {
  world_.scheduler.setMainThread();
  world_.record("launch");
  ++launches_;
  if (delegate_) delegate_->applicationDidFinishLaunching();
  // The order decides what happens within one instant: queued steps first, then actors whose
  // condition holds, and the clock moves only when neither is left. Each pass does one thing and
  // settles again, so its effects are in place before the next choice. A step that calls terminate
  // runs to its end, and no other step follows.
  while (!terminatedAt_) {
    world_.scheduler.settle();
    if (runNextImmediateStep()) continue;
    if (world_.scheduler.releaseReadyActor()) continue;
    if (!advanceClock()) break;
  }
  endLoop();
}

bool SimVoicePlatform::runNextImmediateStep() {
  MainStep step;
  {
    std::lock_guard lock(mutex_);
    if (immediate_.empty()) return false;
    step = std::move(immediate_.front());
    immediate_.pop_front();
  }
  // Called without the lock, since the step may call dispatchMain, which takes the same mutex.
  step();
  return true;
}

std::optional<double> SimVoicePlatform::nextTimerDeadline() {
  std::lock_guard lock(mutex_);
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first;
}

// Needs a queued timer; advanceClock calls it only after seeing one. Steps with equal deadlines
// run in the order they were added.
void SimVoicePlatform::runNextTimer() {
  MainStep step;
  {
    std::lock_guard lock(mutex_);
    step = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
  }
  step();
}

// Moves virtual time to the next thing that can happen: an actor's deadline
// (first, at equal times) or a timed step. False when nothing is left to happen.
bool SimVoicePlatform::advanceClock() {
  std::optional<double> timerAt = nextTimerDeadline();
  std::optional<double> actorAt = world_.scheduler.nextActorDeadline();
  if (!timerAt && !actorAt) {
    stalled_ = true;
    return false;
  }
  // Actor and timer both at 1.0: the actor goes first. Actor at 1.5 and timer at 1.0: the timer
  // does.
  bool actorFirst = actorAt && (!timerAt || *actorAt <= *timerAt);
  double next = actorFirst ? *actorAt : *timerAt;
  // Something due exactly at the limit still happens; beyond it the clock stays where it is.
  if (next > scenario_.timeLimit) {
    stalled_ = true;
    return false;
  }
  world_.scheduler.advanceTo(next);
  if (actorFirst)
    world_.scheduler.releaseDueActor();
  else
    runNextTimer();
  return true;
}

// Steps still queued never run, as after a real terminate; the background
// threads are woken (reads report end of input) and joined.
void SimVoicePlatform::endLoop() {
  std::deque<MainStep> immediate;
  std::multimap<double, MainStep> timers;
  std::vector<std::thread> threads;
  {
    // The flag and the swaps share one lock, so no step can be queued once the queues are emptied.
    // The joins come after the lock is released, because background threads take it to dispatch or
    // to write output.
    std::lock_guard lock(mutex_);
    loopEnded_ = true;
    immediate.swap(immediate_);
    timers.swap(timers_);
    threads.swap(backgroundThreads_);
  }
  world_.scheduler.shutdown();
  for (std::thread& thread : threads) thread.join();
}

void SimVoicePlatform::terminate() {
  world_.record("terminate");
  ++terminateCalls_;
  // Only the first call sets the time; run() leaves its loop when it next checks it.
  if (!terminatedAt_) terminatedAt_ = world_.scheduler.now();
}

void SimVoicePlatform::dispatchMain(MainStep step) {
  std::lock_guard lock(mutex_);
  if (loopEnded_) {
    // The count shows whether a callback still tried to reach the main loop after its end.
    ++stepsDroppedAfterEnd_;
    return;
  }
  immediate_.push_back(std::move(step));
}

void SimVoicePlatform::dispatchMainAfter(double seconds, MainStep step) {
  // Called at 1.0 with 0.6 seconds, the step is due at 1.6.
  double deadline = world_.scheduler.now() + seconds;
  std::lock_guard lock(mutex_);
  if (loopEnded_) return;
  timers_.emplace(deadline, std::move(step));
}

void SimVoicePlatform::dispatchBackground(MainStep step) {
  world_.record("dispatchBackground");
  // No actor id is kept, so nothing here can interrupt this thread; shutdown is what cuts its
  // waits short.
  std::thread thread = world_.scheduler.spawnActor(std::move(step), nullptr);
  std::lock_guard lock(mutex_);
  backgroundThreads_.push_back(std::move(thread));
}

long SimVoicePlatform::speechAuthorizationStatus() {
  world_.record("authorizationStatus");
  return scenario_.authorizationStatus;
}

std::unique_ptr<SpeechRecognizer> SimVoicePlatform::makeSpeechRecognizer(
    const std::string& language) {
  world_.record("makeSpeechRecognizer " + language);
  auto found = scenario_.recognizers.find(language);
  // The language must match a key exactly, without trimming or fallback; otherwise the caller gets
  // null.
  if (found == scenario_.recognizers.end()) return nullptr;
  return std::make_unique<SimSpeechRecognizer>(world_, found->second, scenario_.recognition);
}

std::shared_ptr<SpeechAudioBufferRecognitionRequest> SimVoicePlatform::makeRecognitionRequest() {
  world_.record("makeRecognitionRequest");
  return std::make_shared<SimRecognitionRequest>(world_);
}

std::unique_ptr<AudioEngine> SimVoicePlatform::makeAudioEngine() {
  world_.record("makeAudioEngine");
  return std::make_unique<SimAudioEngine>(world_, scenario_.inputFormat, scenario_.engineStartError,
                                          scenario_.captureLoss);
}

std::optional<std::string> SimVoicePlatform::readStandardInput() {
  SimScheduler& scheduler = world_.scheduler;
  if (nextInputLine_ < scenario_.input.size()) {
    const SimInputLine& line = scenario_.input[nextInputLine_];
    // A wait cut short by shutdown leaves the line unread and looks like end of input to the
    // caller.
    if (scheduler.waitUntil(line.at) != SimWakeReason::Deadline) return std::nullopt;
    ++nextInputLine_;
    ++inputLinesRead_;
    // Long texts stand for floods of input: the journal keeps only their start.
    world_.record("read " + line.text.substr(0, 80));
    return line.lineFeed ? line.text + "\n" : line.text;
  }
  // Without inputEndsAt this wait has no deadline: it lasts until shutdown and then leaves no
  // journal entry.
  if (scheduler.waitUntil(scenario_.inputEndsAt.value_or(kSimNever)) == SimWakeReason::Deadline)
    world_.record("read end of input");
  return std::nullopt;
}

void SimVoicePlatform::writeStandardOutputLine(std::string_view text) {
  world_.record("stdout " + std::string(text));
  SimOutputLine line{world_.scheduler.now(), std::string(text), world_.scheduler.onMainThread(),
                     false};
  std::lock_guard lock(mutex_);
  output_.push_back(std::move(line));
}

void SimVoicePlatform::flushStandardOutput() {
  std::lock_guard lock(mutex_);
  // Marks just the last line: after two writes and one flush, the first line stays unflushed.
  if (!output_.empty()) output_.back().flushed = true;
}

void SimVoicePlatform::writeStandardError(std::string_view text) {
  world_.record("stderr " + std::string(text));
  std::lock_guard lock(mutex_);
  errorLines_.emplace_back(text);
}

std::vector<SimOutputLine> SimVoicePlatform::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

std::vector<std::string> SimVoicePlatform::outputTexts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const SimOutputLine& line : output_) texts.push_back(line.text);
  return texts;
}

std::vector<std::string> SimVoicePlatform::errorLines() const {
  std::lock_guard lock(mutex_);
  return errorLines_;
}

}  // namespace tovra_voice
