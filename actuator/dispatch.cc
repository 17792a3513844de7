#include "dispatch.h"

namespace tapdeck {

int run_tapdeck(int, const char* const*, ActuatorPlatform&) { return 2; }

}  // namespace tapdeck
