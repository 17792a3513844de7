#include "sphinx_model_load.h"

#include <utility>

#include "detached_work.h"

namespace tovra_voice {

std::shared_ptr<SphinxModelLoad> SphinxModelLoad::start(Loader loader) {
  auto load = std::make_shared<SphinxModelLoad>();
  bool started = startDetachedWork([load, loader = std::move(loader)] {
    std::string error;
    auto decoder = loader(&error);
    load->finish(std::move(decoder), std::move(error));
  });
  if (!started) load->finish(nullptr, "no thread could be started to load the speech model");
  return load;
}

std::shared_ptr<SphinxModelLoad> SphinxModelLoad::start(const SphinxModelFiles& files) {
  if (files.packaged) {
    return start([files](std::string* error) { return SphinxDecoder::load(files, error); });
  }
  auto trial = std::make_shared<SphinxTrialLoad>(SphinxTrialLoad::start(files));
  return start([files, trial](std::string* error) {
    if (!trial->succeeded()) {
      *error = "the speech model in " + files.acousticModel + " could not be loaded";
      return std::unique_ptr<SphinxDecoder>();
    }
    return SphinxDecoder::load(files, error);
  });
}

void SphinxModelLoad::finish(std::unique_ptr<SphinxDecoder> decoder, std::string error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    decoder_ = std::move(decoder);
    error_ = decoder_ ? std::string() : std::move(error);
    loaded_ = true;
  }
  changed_.notify_all();
}

void SphinxModelLoad::wake() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

std::unique_ptr<SphinxDecoder> SphinxModelLoad::take(const std::function<bool()>& interrupted,
                                                     std::string* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return loaded_ || interrupted(); });
  if (!loaded_) return nullptr;
  if (decoder_) {
    taken_ = true;
    return std::move(decoder_);
  }
  *error = taken_ ? "the speech model is already in use by another task" : error_;
  return nullptr;
}

}  // namespace tovra_voice
