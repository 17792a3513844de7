#include "recognition_worker.h"

#include <algorithm>
#include <utility>

#include "voice_error.h"

namespace tovra_voice {

namespace {
// The decoder is fed in capture-sized pieces, so a partial result follows each buffer
// and a cancellation is noticed within one.
constexpr size_t kChunkSamples = 1024;
}  // namespace

RecognitionChannel::RecognitionChannel(std::shared_ptr<AudioQueue> audioQueue,
                                       std::shared_ptr<SphinxModelLoad> modelLoad, bool partials,
                                       SpeechResultHandler handler)
    : audio(std::move(audioQueue)),
      model(std::move(modelLoad)),
      reportPartials(partials),
      handler_(std::move(handler)) {}

void RecognitionChannel::deliver(const SpeechRecognitionResult* result, const VoiceError* error) {
  std::lock_guard<std::mutex> lock(handlerMutex_);
  if (handler_) handler_(result, error);
}

void RecognitionChannel::cancel() {
  SpeechResultHandler released;
  {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    cancelled_ = true;
    released.swap(handler_);
  }
  audio->wake();
  model->wake();
}

void RecognitionWorker::run() {
  decoding_ = takeDecoder();
  auto cancelled = [this] { return channel_->cancelled(); };
  std::vector<int16_t> samples;
  for (;;) {
    switch (channel_->audio->take(&samples, cancelled)) {
      case AudioQueue::Taken::audio:
        decode(samples);
        break;
      case AudioQueue::Taken::ended:
        finish();
        return;
      case AudioQueue::Taken::interrupted:
        return;
    }
  }
}

bool RecognitionWorker::takeDecoder() {
  std::string error;
  decoder_ = channel_->model->take([this] { return channel_->cancelled(); }, &error);
  if (channel_->cancelled()) return false;
  if (!decoder_) {
    reportError(kSphinxModelError, error);
    return false;
  }
  if (!decoder_->startUtterance()) {
    reportError(kSphinxDecodeError, "the decoder could not start an utterance");
    return false;
  }
  return true;
}

void RecognitionWorker::decode(const std::vector<int16_t>& samples) {
  for (size_t at = 0; at < samples.size() && decoding_; at += kChunkSamples) {
    if (channel_->cancelled()) return;
    decodeChunk(samples.data() + at, std::min(kChunkSamples, samples.size() - at));
  }
}

// An utterance ends where the voice activity detector leaves speech; closing it there
// keeps each utterance short, so that ending the last one after the audio is quick.
void RecognitionWorker::decodeChunk(const int16_t* samples, size_t count) {
  if (!decoder_->process(samples, count)) {
    decoding_ = false;
    reportError(kSphinxDecodeError, "the decoder rejected the audio");
    return;
  }
  bool inSpeech = decoder_->inSpeech();
  bool utteranceEnded = inSpeech_ && !inSpeech;
  inSpeech_ = inSpeech;
  if (!utteranceEnded) {
    reportPartial(transcript_.updateHypothesis(decoder_->hypothesis()));
    return;
  }
  bool ended = decoder_->endUtterance();
  reportPartial(transcript_.closeUtterance(decoder_->hypothesis()));
  if (!ended || !decoder_->startUtterance()) {
    decoding_ = false;
    reportError(kSphinxDecodeError, "the decoder could not start an utterance");
  }
}

void RecognitionWorker::finish() {
  if (!decoder_) return;  // nothing was recognized and the error has been reported
  if (decoding_ && decoder_->endUtterance()) transcript_.closeUtterance(decoder_->hypothesis());
  SpeechRecognitionResult result;
  result.bestTranscription.formattedString = transcript_.whole();
  result.isFinal = true;
  channel_->deliver(&result, nullptr);
}

void RecognitionWorker::reportPartial(const std::optional<std::string>& text) {
  if (!text || !channel_->reportPartials) return;
  SpeechRecognitionResult result;
  result.bestTranscription.formattedString = *text;
  channel_->deliver(&result, nullptr);
}

void RecognitionWorker::reportError(long code, const std::string& message) {
  VoiceError error = makeVoiceError(kSphinxErrorDomain, code, message);
  channel_->deliver(nullptr, &error);
}

}  // namespace tovra_voice
