#pragma once

#include "platform.h"

namespace tapdeck {

// Runs one tapdeck command line (argv[0] is the program name) on `platform` and
// returns the process exit status: 0 performed with one result line, 1 an input
// event could not be created (nothing written), 2 the command line was rejected.
int run_tapdeck(int argc, const char* const* argv, ActuatorPlatform& platform);

// Converts one numeric operand the way strtod does in the C locale: the whole text must be
// consumed and no range error reported. Leaves *out unchanged when it returns false.
bool read_coordinate(const char* text, double* out);

}  // namespace tapdeck
