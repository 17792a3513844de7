#include "atspi/atspi_accessibility.h"
#include "atspi/atspi_x11.h"
#include "dispatch.h"
#include "gnome_shell/gnome_shell_windows.h"
#include "kwin/kwin_actuator_events.h"
#include "kwin/kwin_windows.h"
#include "linux/linux_platform.h"
#include "mutter/mutter_actuator_events.h"
#include "session/desktop_session.h"
#include "sway/sway_windows.h"
#include "wlroots/wlroots_actuator_events.h"
#include "xtest/xtest_actuator_events.h"
#include "xwayland/xwayland_guarded_events.h"

namespace {

// The input backend for the session. None of them connects before its first event.
tapdeck::ActuatorEvents& events_for(desktop::Session session, tapdeck::XTestActuatorEvents& xtest,
                                    tapdeck::XwaylandGuardedEvents& xwayland,
                                    tapdeck::WlrootsActuatorEvents& wlroots,
                                    tapdeck::MutterActuatorEvents& mutter,
                                    tapdeck::KwinActuatorEvents& kwin) {
  switch (session) {
    case desktop::Session::x11:
      return xtest;
    case desktop::Session::sway:
    case desktop::Session::wlroots:
      return wlroots;
    case desktop::Session::gnome:
      return mutter;
    case desktop::Session::kde:
      return kwin;
    default:
      // XTest reaches only Xwayland windows, and only where they take the
      // events; everywhere else the command fails honestly.
      return xwayland;
  }
}

// sway, KWin and GNOME Shell (through our extension) tell where their
// windows are; elsewhere X11 (Xwayland on Wayland) does.
tapdeck::AtspiAccessibility::WindowsOpener windows_for(desktop::Session session) {
  using Windows = std::unique_ptr<tapdeck::atspi::DesktopWindows>;
  switch (session) {
    case desktop::Session::sway:
      return [] { return Windows(tapdeck::SwayWindows::open()); };
    case desktop::Session::kde:
      return [] { return Windows(tapdeck::KwinWindows::open(tapdeck::atspi::X11Windows::open())); };
    case desktop::Session::gnome:
      // Without our extension, Xwayland still shows its own windows.
      return [] {
        Windows shell(tapdeck::GnomeShellWindows::open());
        return shell ? std::move(shell) : Windows(tapdeck::atspi::X11Windows::open());
      };
    default:
      return [] { return Windows(tapdeck::atspi::X11Windows::open()); };
  }
}

}  // namespace

int main(int argc, char** argv) {
  const desktop::Session session = desktop::detect_session();
  tapdeck::AtspiAccessibility accessibility(windows_for(session));
  tapdeck::XTestActuatorEvents xtest;
  tapdeck::XwaylandGuardedEvents xwayland(xtest, tapdeck::read_xwayland_scene);
  tapdeck::WlrootsActuatorEvents wlroots;
  tapdeck::MutterActuatorEvents mutter;
  tapdeck::KwinActuatorEvents kwin;
  tapdeck::LinuxActuatorPlatform platform(
      events_for(session, xtest, xwayland, wlroots, mutter, kwin), accessibility);
  return tapdeck::run_tapdeck(argc, argv, platform);
}
