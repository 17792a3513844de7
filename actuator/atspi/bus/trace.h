#pragma once

// A timing trace of the accessibility backend, for finding where a smart
// command's time goes: set TAPDECK_TRACE=1 and tapdeck writes, on standard
// error when it exits, the moments it passed (connected, window found,
// search done...) and, per kind of request, how many it sent and how long it
// sat waiting for their answers (the application's time and the bus's; the
// rest of the wall time is ours). Off, each call costs one branch.

#include <string_view>

namespace tapdeck::atspi {

bool trace_enabled();
// A named moment, with the time since the trace started.
void trace_mark(std::string_view what);
// One request of `member` sent.
void trace_sent(const char* member);
// `ms` spent blocked waiting for answers to `member` requests.
void trace_waited(const char* member, double ms);

}  // namespace tapdeck::atspi
