#pragma once

// One PocketSphinx decoder, loaded from a model directory, with its logging silenced
// (tovra-voice's standard error carries its own log lines only).

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "model_directory.h"

struct ps_decoder_s;

namespace tovra_voice {

class SphinxDecoder {
 public:
  // Loads the model (0.5-0.9 s); null with `error` set when PocketSphinx refuses it.
  static std::unique_ptr<SphinxDecoder> load(const SphinxModelFiles& files, std::string* error);
  ~SphinxDecoder();
  SphinxDecoder(const SphinxDecoder&) = delete;
  SphinxDecoder& operator=(const SphinxDecoder&) = delete;

  bool startUtterance();
  bool endUtterance();
  // 16 kHz mono signed 16-bit samples.
  bool process(const int16_t* samples, size_t count);
  // The best hypothesis of the current (or just ended) utterance; empty when none.
  std::string hypothesis() const;
  // Whether the voice activity detector is inside speech.
  bool inSpeech() const;

 private:
  explicit SphinxDecoder(ps_decoder_s* decoder) : decoder_(decoder) {}
  ps_decoder_s* decoder_;
};

// PocketSphinx ends the whole process with exit(1) on some malformed model files. A
// model that did not come with the distribution's package is therefore loaded once in a
// child process first; that doubles its loading time, which the background load hides.
class SphinxTrialLoad {
 public:
  // Forks the child at once. Call it before other threads exist where possible: a child
  // forked while another thread holds an allocator lock (as sanitizer runtimes may) could
  // wait for good.
  static SphinxTrialLoad start(const SphinxModelFiles& files);
  // Waits for the child: whether it loaded the model and left normally. True when no
  // child could be forked, so that the load itself decides.
  bool succeeded();

 private:
  explicit SphinxTrialLoad(pid_t child) : child_(child) {}
  [[noreturn]] static void loadInChild(const SphinxModelFiles& files);
  pid_t child_;
};

}  // namespace tovra_voice
