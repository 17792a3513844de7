/*
 * Gathers timings in one process-wide Trace object and prints them when that object is destroyed
 * at exit. The free functions at the end are the way in: they test the switch first, so nothing is
 * recorded while tracing is off. Marks keep their order of arrival, while request figures are
 * summed by member name.
 */
#include "atspi/bus/trace.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "atspi/bus/dbus.h"

namespace tapdeck::atspi {
namespace {

struct MemberFigures {
  int sent = 0;
  double waited_ms = 0;
  double longest_ms = 0;
};

// Written out when the process exits, after the result line.
class Trace {
 public:
  Trace() : start_ms_(monotonic_ms()) {
    // Unset, empty and exactly "0" mean off; any other text, even "no", turns the trace on.
    const char* setting = std::getenv("TAPDECK_TRACE");
    enabled_ = setting != nullptr && *setting != '\0' && std::string(setting) != "0";
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace() {
    if (enabled_) write_out();
  }

  bool enabled() const { return enabled_; }
  void mark(std::string_view what) { marks_.emplace_back(std::string(what), monotonic_ms()); }
  // Creates a zeroed entry on first use. A null name is counted under "?".
  MemberFigures& member(const char* name) { return members_[name != nullptr ? name : "?"]; }

 private:
  void write_out() const {
    const double end_ms = monotonic_ms();
    // Marks at 5 and 12 ms after the start print as +5.0 and +7.0.
    double previous = start_ms_;
    for (const auto& [what, at] : marks_) {
      std::fprintf(stderr, "trace: %-28s at %7.1f ms (+%.1f)\n", what.c_str(), at - start_ms_,
                   at - previous);
      previous = at;
    }
    double waited = 0;
    for (const auto& [name, figures] : members_) {
      std::fprintf(stderr, "trace: %-28s %5d sent, %7.1f ms waited (longest %.1f)\n", name.c_str(),
                   figures.sent, figures.waited_ms, figures.longest_ms);
      waited += figures.waited_ms;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    // On a busy machine "ours" also holds the time this process waited for a processor.
    std::fprintf(stderr,
                 "trace: %.1f ms in all, %.1f ms waiting for answers, %.1f ms ours "
                 "(%.1f ms of processor time; %ld waits, %ld preemptions)\n",
                 end_ms - start_ms_, waited, end_ms - start_ms_ - waited, cpu_ms, usage.ru_nvcsw,
                 usage.ru_nivcsw);
  }

  bool enabled_ = false;
  double start_ms_;
  std::vector<std::pair<std::string, double>> marks_;
  std::map<std::string, MemberFigures> members_;
};

Trace& trace() {
  // Built on the first call, which is also when the clock starts. The destructor runs on a normal
  // exit, not after _exit or a fatal signal.
  static Trace instance;
  return instance;
}

}  // namespace

bool trace_enabled() {
  return trace().enabled();
}

void trace_mark(std::string_view what) {
  if (trace_enabled()) trace().mark(what);
}

void trace_sent(const char* member) {
  if (trace_enabled()) ++trace().member(member).sent;
}

void trace_waited(const char* member, double ms) {
  if (!trace_enabled()) return;
  MemberFigures& figures = trace().member(member);
  figures.waited_ms += ms;
  figures.longest_ms = std::max(figures.longest_ms, ms);
}

}  // namespace tapdeck::atspi
