#pragma once

// A PocketSphinx model loading in the background. The load starts as soon as the
// recognizer exists, so the capture can start (and "started" be announced) at once;
// the recognition task takes the decoder when it is ready and catches up on the audio
// buffered meanwhile.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "model_directory.h"
#include "sphinx_decoder.h"

namespace tovra_voice {

class SphinxModelLoad {
 public:
  using Loader = std::function<std::unique_ptr<SphinxDecoder>(std::string* error)>;

  // Runs `loader` on detached work that holds the returned state.
  static std::shared_ptr<SphinxModelLoad> start(Loader loader);
  // A model that did not come with the distribution first passes a trial load, forked
  // from the calling thread (see SphinxTrialLoad).
  static std::shared_ptr<SphinxModelLoad> start(const SphinxModelFiles& files);

  // Waits until the load has ended or `interrupted` holds (tested after each wake()).
  // The first caller after a successful load gets the decoder; otherwise null, with
  // `error` set unless interrupted.
  std::unique_ptr<SphinxDecoder> take(const std::function<bool()>& interrupted, std::string* error);
  void wake();

 private:
  void finish(std::unique_ptr<SphinxDecoder> decoder, std::string error);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool loaded_ = false;
  bool taken_ = false;
  std::unique_ptr<SphinxDecoder> decoder_;
  std::string error_;
};

}  // namespace tovra_voice
