/*
 * Blocks the ending signals and later restores the signal mask that was in force before, acting
 * only when the requested state differs from the current one.
 */
#include "input/termination_deferral.h"

#include <initializer_list>

namespace tapdeck {

void TerminationDeferral::set_deferred(bool deferred) {
  // A repeated blocking call would save the already blocked mask over the original, and the later
  // restore would leave the signals blocked.
  if (deferred == deferred_) return;
  if (deferred) {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &saved_mask_);
  } else {
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
  }
  deferred_ = deferred;
}

}  // namespace tapdeck
