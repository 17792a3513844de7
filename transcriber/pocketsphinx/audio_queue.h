#pragma once

// Audio on its way from the capture thread to the recognition worker. The capture
// side appends and never waits for the worker; audio appended before any worker
// exists is kept until one takes it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tovra_voice {

class AudioQueue {
 public:
  enum class Taken { audio, ended, interrupted };

  // Capture thread. Ignored once the audio has ended.
  void append(const int16_t* samples, size_t count);
  void endAudio();
  // Makes a waiting take() look at its `interrupted` test again.
  void wake();

  // Waits for audio, the end of audio, or `interrupted` (tested after each wake()).
  // Replaces `samples` with everything appended so far; `ended` comes only once the
  // queue is empty.
  Taken take(std::vector<int16_t>* samples, const std::function<bool()>& interrupted);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int16_t> pending_;
  bool ended_ = false;
};

}  // namespace tovra_voice
