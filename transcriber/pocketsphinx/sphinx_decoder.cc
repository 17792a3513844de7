#include "sphinx_decoder.h"

#include <fcntl.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

namespace tovra_voice {

namespace {

void silenceSphinxLogging() {
  static std::once_flag once;
  std::call_once(once, [] { err_set_logfp(nullptr); });
}

// The decoder's own defaults (both passes, then the lattice's best path), as a batch
// decode uses them: the streaming final then matches a batch decode of the same audio.
// The second pass runs when an utterance closes, which takes tens of milliseconds per
// second of speech; utterances close at each pause, so the last one is short when the
// audio ends and its final result arrives well inside the half second the shutdown waits.
cmd_ln_t* makeConfig(const SphinxModelFiles& files) {
  return cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", files.acousticModel.c_str(), "-lm",
                     files.languageModel.c_str(), "-dict", files.dictionary.c_str(), "-fwdflat",
                     "yes", "-bestpath", "yes", "-samprate", "16000", nullptr);
}

}  // namespace

// The child must not add to what the host reads: stdio buffers copied from this
// process would be flushed again if PocketSphinx calls exit().
[[noreturn]] void SphinxTrialLoad::loadInChild(const SphinxModelFiles& files) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int devNull = open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
  }
  silenceSphinxLogging();
  cmd_ln_t* config = makeConfig(files);
  ps_decoder_t* decoder = config != nullptr ? ps_init(config) : nullptr;
  _exit(decoder != nullptr ? 0 : 1);
}

SphinxTrialLoad SphinxTrialLoad::start(const SphinxModelFiles& files) {
  pid_t child = fork();
  if (child == 0) loadInChild(files);
  return SphinxTrialLoad(child);
}

bool SphinxTrialLoad::succeeded() {
  if (child_ < 0) return true;  // no trial was possible; the load itself decides
  int status = 0;
  while (waitpid(child_, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  child_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::unique_ptr<SphinxDecoder> SphinxDecoder::load(const SphinxModelFiles& files,
                                                   std::string* error) {
  silenceSphinxLogging();
  cmd_ln_t* config = makeConfig(files);
  if (config == nullptr) {
    *error = "the speech model configuration was refused";
    return nullptr;
  }
  ps_decoder_t* decoder = ps_init(config);
  // The decoder keeps its own reference to the configuration.
  cmd_ln_free_r(config);
  if (decoder == nullptr) {
    *error = "the speech model in " + files.acousticModel + " could not be loaded";
    return nullptr;
  }
  return std::unique_ptr<SphinxDecoder>(new SphinxDecoder(decoder));
}

SphinxDecoder::~SphinxDecoder() {
  ps_free(decoder_);
}

bool SphinxDecoder::startUtterance() {
  return ps_start_utt(decoder_) >= 0;
}

bool SphinxDecoder::endUtterance() {
  return ps_end_utt(decoder_) >= 0;
}

bool SphinxDecoder::process(const int16_t* samples, size_t count) {
  return ps_process_raw(decoder_, samples, count, FALSE, FALSE) >= 0;
}

std::string SphinxDecoder::hypothesis() const {
  const char* text = ps_get_hyp(decoder_, nullptr);
  return text != nullptr ? text : "";
}

bool SphinxDecoder::inSpeech() const {
  return ps_get_in_speech(decoder_) != 0;
}

}  // namespace tovra_voice
