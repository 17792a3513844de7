/*
 * Plays a fixed script of recognition results and errors into a result handler, on virtual time. A
 * recognizer gives its script to each task it creates; the task's service thread walks through it,
 * waits on the scheduler before each step and calls the handler itself. DuringTaskCreation and
 * OnCancel steps stay out of that walk: the first run on the caller's thread before the task is
 * returned, the second on the service thread after a cancel. The request shares its end-of-audio
 * state with the task through atomics, because the wait condition reads it under the scheduler's
 * lock.
 */
#include "sim_speech.h"

namespace tovra_voice {
namespace {

using When = SimRecognitionStep::When;

SimRecognitionStep stepAt(When when, double seconds) {
  SimRecognitionStep step;
  step.when = when;
  step.seconds = seconds;
  return step;
}

// Gives the journal text of a step: a final result "a" with error code 1 in domain "x" reads
// "deliver final a error x 1".
std::string describe(const SimRecognitionStep& step) {
  std::string what = "deliver";
  if (step.result)
    what += (step.result->isFinal ? " final " : " partial ") +
            step.result->bestTranscription.formattedString;
  if (step.error) what += " error " + step.error->domain + " " + std::to_string(step.error->code);
  return what;
}

}  // namespace

// Works on a copy, so calls chain: at(0.5).partialResult("a").withError(e) keeps time, result and
// error, while a second result replaces the first.
SimRecognitionStep SimRecognitionStep::partialResult(std::string text) const {
  SimRecognitionStep step = *this;
  step.result = SpeechRecognitionResult{{std::move(text)}, false};
  return step;
}

SimRecognitionStep SimRecognitionStep::finalResult(std::string text) const {
  SimRecognitionStep step = *this;
  step.result = SpeechRecognitionResult{{std::move(text)}, true};
  return step;
}

SimRecognitionStep SimRecognitionStep::withError(VoiceError error) const {
  SimRecognitionStep step = *this;
  step.error = std::move(error);
  return step;
}

SimRecognitionStep at(double seconds) {
  return stepAt(When::At, seconds);
}
SimRecognitionStep afterEndAudio(double seconds) {
  return stepAt(When::AfterEndAudio, seconds);
}
SimRecognitionStep onCancel() {
  return stepAt(When::OnCancel, 0);
}
SimRecognitionStep duringTaskCreation() {
  return stepAt(When::DuringTaskCreation, 0);
}

void SimRecognitionRequest::setShouldReportPartialResults(bool report) {
  world_.record(std::string("setShouldReportPartialResults ") + (report ? "true" : "false"));
}

void SimRecognitionRequest::setRequiresOnDeviceRecognition(bool required) {
  world_.record(std::string("setRequiresOnDeviceRecognition ") + (required ? "true" : "false"));
}

void SimRecognitionRequest::appendAudioPCMBuffer(const AudioPCMBuffer& buffer) {
  // The first sample serves as the buffer's sequence number, so a buffer needs at least one Int16
  // sample.
  world_.recordAppend(static_cast<const int16_t*>(buffer.data)[0], audioEnded_);
  ++appended_;
}

void SimRecognitionRequest::endAudio() {
  world_.record("endAudio");
  // The time is stored before the flag, because a waiting task reads the time as soon as it sees
  // the flag.
  endAudioTime_ = world_.scheduler.now();
  audioEnded_ = true;
}

SimRecognitionTask::SimRecognitionTask(SimWorld& world,
                                       std::shared_ptr<SimRecognitionRequest> request,
                                       SpeechResultHandler handler,
                                       std::vector<SimRecognitionStep> script)
    : world_(world),
      live_(world),
      request_(std::move(request)),
      handler_(std::move(handler)),
      script_(std::move(script)) {
  // Started in the body, once all members are set: the thread uses them, and the default
  // initializer of serviceActor_ would otherwise overwrite the id.
  serviceThread_ = world_.scheduler.spawnActor([this] { playScript(); }, &serviceActor_);
}

SimRecognitionTask::~SimRecognitionTask() {
  // The flag is set before the wake-up, so the woken thread finds it and leaves; the join keeps
  // the members alive until then.
  destroyed_ = true;
  world_.scheduler.interrupt(serviceActor_);
  serviceThread_.join();
}

void SimRecognitionTask::cancel() {
  world_.record("cancel");
  cancelled_ = true;
  world_.scheduler.interrupt(serviceActor_);
}

void SimRecognitionTask::deliver(const SimRecognitionStep& step) {
  world_.record(describe(step));
  // An absent result or error is passed as null; the pointers lead into the step itself.
  handler_(step.result ? &*step.result : nullptr, step.error ? &*step.error : nullptr);
}

bool SimRecognitionTask::waitForStep(const SimRecognitionStep& step) {
  SimScheduler& scheduler = world_.scheduler;
  if (step.when == When::AfterEndAudio) {
    auto ended = [this] { return request_->audioEnded(); };
    // With endAudio at 1.0 and `seconds` 0.5, the step is due at 1.5. An interrupt or shutdown in
    // either wait ends the walk through the script.
    if (scheduler.waitUntil(kSimNever, ended) != SimWakeReason::Ready) return false;
    return scheduler.waitUntil(request_->endAudioTime() + step.seconds) == SimWakeReason::Deadline;
  }
  return scheduler.waitUntil(step.seconds) == SimWakeReason::Deadline;
}

void SimRecognitionTask::playScript() {
  for (const SimRecognitionStep& step : script_) {
    if (step.when == When::OnCancel || step.when == When::DuringTaskCreation) continue;
    if (!waitForStep(step)) break;
    deliver(step);
  }
  // Stays for a cancel that comes after the last step; a shutdown before any cancel skips the
  // OnCancel steps.
  while (!cancelled_ && !destroyed_)
    if (world_.scheduler.waitUntil(kSimNever) == SimWakeReason::Shutdown) return;
  if (cancelled_) playCancellationSteps();
}

void SimRecognitionTask::playCancellationSteps() {
  for (const SimRecognitionStep& step : script_)
    if (step.when == When::OnCancel) deliver(step);
}

void SimSpeechRecognizer::setDefaultTaskHint(int hint) {
  world_.record("setDefaultTaskHint " + std::to_string(hint));
}

bool SimSpeechRecognizer::isAvailable() {
  world_.record("isAvailable");
  return traits_.available;
}

bool SimSpeechRecognizer::supportsOnDeviceRecognition() {
  return traits_.supportsOnDevice;
}

std::unique_ptr<SpeechRecognitionTask> SimSpeechRecognizer::recognitionTask(
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechResultHandler handler) {
  auto simRequest = std::dynamic_pointer_cast<SimRecognitionRequest>(request);
  world_.record("recognitionTask buffered=" + std::to_string(simRequest->appendedBuffers()));
  world_.retainResultHandler(handler);
  auto task = std::make_unique<SimRecognitionTask>(world_, simRequest, handler, script_);
  // The handler runs here before the caller holds the task.
  for (const SimRecognitionStep& step : script_)
    if (step.when == When::DuringTaskCreation) task->deliver(step);
  world_.record("recognitionTask returned");
  return task;
}

}  // namespace tovra_voice
