#include "atspi/atspi_accessibility.h"
#include "dispatch.h"
#include "linux/linux_platform.h"
#include "session/desktop_session.h"
#include "xtest/xtest_actuator_events.h"
#include "xwayland/xwayland_guarded_events.h"

int main(int argc, char** argv) {
  tapdeck::AtspiAccessibility accessibility;
  tapdeck::XTestActuatorEvents xtest;
  // On a Wayland session XTest reaches only Xwayland windows, and only where
  // they take the events; everywhere else the command fails honestly.
  tapdeck::XwaylandGuardedEvents xwayland(xtest, tapdeck::read_xwayland_scene);
  const bool x11 = tapdeck::detect_session() == tapdeck::DesktopSession::x11;
  tapdeck::LinuxActuatorPlatform platform(
      x11 ? static_cast<tapdeck::ActuatorEvents&>(xtest) : xwayland, accessibility);
  return tapdeck::run_tapdeck(argc, argv, platform);
}
