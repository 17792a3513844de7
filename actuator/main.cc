#include "atspi/atspi_accessibility.h"
#include "dispatch.h"
#include "linux/linux_platform.h"
#include "session/desktop_session.h"
#include "wlroots/wlroots_actuator_events.h"
#include "xtest/xtest_actuator_events.h"
#include "xwayland/xwayland_guarded_events.h"

namespace {

// The input backend for the session. None of them connects before its first event.
tapdeck::ActuatorEvents& events_for(tapdeck::DesktopSession session,
                                    tapdeck::XTestActuatorEvents& xtest,
                                    tapdeck::XwaylandGuardedEvents& xwayland,
                                    tapdeck::WlrootsActuatorEvents& wlroots) {
  switch (session) {
    case tapdeck::DesktopSession::x11:
      return xtest;
    case tapdeck::DesktopSession::sway:
    case tapdeck::DesktopSession::wlroots:
      return wlroots;
    default:
      // XTest reaches only Xwayland windows, and only where they take the
      // events; everywhere else the command fails honestly.
      return xwayland;
  }
}

}  // namespace

int main(int argc, char** argv) {
  tapdeck::AtspiAccessibility accessibility;
  tapdeck::XTestActuatorEvents xtest;
  tapdeck::XwaylandGuardedEvents xwayland(xtest, tapdeck::read_xwayland_scene);
  tapdeck::WlrootsActuatorEvents wlroots;
  tapdeck::LinuxActuatorPlatform platform(
      events_for(tapdeck::detect_session(), xtest, xwayland, wlroots), accessibility);
  return tapdeck::run_tapdeck(argc, argv, platform);
}
