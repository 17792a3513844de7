#pragma once

#include <signal.h>

namespace tapdeck {

// Holds back the signals that ask a process to end (SIGTERM, SIGINT,
// SIGHUP, SIGQUIT) while tapdeck holds a key or button down (on X11 with the
// key code lent to a key for as long as it is down): a host that stops tapdeck mid-action would
// otherwise leave the desktop with a key stuck down. A signal that arrives meanwhile is delivered
// as soon as nothing is held any more, so the process still ends, at most one key stroke later.
class TerminationDeferral {
 public:
  TerminationDeferral() = default;
  ~TerminationDeferral() { set_deferred(false); }
  TerminationDeferral(const TerminationDeferral&) = delete;
  TerminationDeferral& operator=(const TerminationDeferral&) = delete;

  void set_deferred(bool deferred);

 private:
  bool deferred_ = false;
  sigset_t saved_mask_{};
};

}  // namespace tapdeck
