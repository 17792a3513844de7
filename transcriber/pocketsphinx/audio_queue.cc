/*
 * Passes 16-bit samples between threads through one vector under a mutex. The taker swaps out the
 * whole backlog, so the lock is held only briefly and never while decoding.
 */
#include "audio_queue.h"

namespace tovra_voice {

void AudioQueue::append(const int16_t* samples, size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return;
    pending_.insert(pending_.end(), samples, samples + count);
  }
  changed_.notify_one();
}

void AudioQueue::endAudio() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_one();
}

void AudioQueue::wake() {
  // Taking the lock orders the caller's change to the interrupted test before the wait's check.
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

AudioQueue::Taken AudioQueue::take(std::vector<int16_t>* samples,
                                   const std::function<bool()>& interrupted) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return interrupted() || !pending_.empty() || ended_; });
  // Interruption wins over queued audio, which stays pending. After endAudio the backlog still
  // comes out as audio, and the next call reports the end.
  if (interrupted()) return Taken::interrupted;
  samples->clear();
  if (pending_.empty()) return Taken::ended;
  samples->swap(pending_);
  return Taken::audio;
}

}  // namespace tovra_voice
