#include "atspi/atspi_accessibility.h"
#include "dispatch.h"
#include "linux/linux_platform.h"

int main(int argc, char** argv) {
  tapdeck::AtspiAccessibility accessibility;
  tapdeck::LinuxActuatorPlatform platform(accessibility);
  return tapdeck::run_tapdeck(argc, argv, platform);
}
