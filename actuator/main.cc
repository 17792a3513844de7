#include "atspi/atspi_accessibility.h"
#include "atspi/atspi_x11.h"
#include "atspi/source_windows.h"
#include "dispatch.h"
#include "kwin/kwin_actuator_events.h"
#include "kwin/kwin_windows.h"
#include "linux/linux_platform.h"
#include "mutter/mutter_actuator_events.h"
#include "session/desktop_session.h"
#include "windows/gnome_shell/gnome_shell_window_source.h"
#include "windows/sway/sway_window_source.h"
#include "wlroots/wlroots_actuator_events.h"
#include "xtest/xtest_actuator_events.h"
#include "xwayland/xwayland_guarded_events.h"

namespace {

// The input backend for the session. None of them connects before its first event.
tapdeck::ActuatorEvents& events_for(tapdeck::DesktopSession session,
                                    tapdeck::XTestActuatorEvents& xtest,
                                    tapdeck::XwaylandGuardedEvents& xwayland,
                                    tapdeck::WlrootsActuatorEvents& wlroots,
                                    tapdeck::MutterActuatorEvents& mutter,
                                    tapdeck::KwinActuatorEvents& kwin) {
  switch (session) {
    case tapdeck::DesktopSession::x11:
      return xtest;
    case tapdeck::DesktopSession::sway:
    case tapdeck::DesktopSession::wlroots:
      return wlroots;
    case tapdeck::DesktopSession::gnome:
      return mutter;
    case tapdeck::DesktopSession::kde:
      return kwin;
    default:
      // XTest reaches only Xwayland windows, and only where they take the
      // events; everywhere else the command fails honestly.
      return xwayland;
  }
}

// sway, KWin and GNOME Shell (through our extension) tell where their
// windows are; elsewhere X11 (Xwayland on Wayland) does.
tapdeck::AtspiAccessibility::WindowsOpener windows_for(tapdeck::DesktopSession session) {
  using Windows = std::unique_ptr<tapdeck::atspi::DesktopWindows>;
  switch (session) {
    case tapdeck::DesktopSession::sway:
      return []() -> Windows {
        std::unique_ptr<desktop::WindowSource> sway = desktop::SwayWindowSource::open();
        if (!sway) return nullptr;
        return std::make_unique<tapdeck::atspi::SourceWindows>(std::move(sway));
      };
    case tapdeck::DesktopSession::kde:
      return [] { return Windows(tapdeck::KwinWindows::open(tapdeck::atspi::X11Windows::open())); };
    case tapdeck::DesktopSession::gnome:
      // Without our extension, Xwayland still shows its own windows.
      return []() -> Windows {
        std::unique_ptr<desktop::WindowSource> shell = desktop::GnomeShellWindowSource::open();
        if (!shell) return Windows(tapdeck::atspi::X11Windows::open());
        return std::make_unique<tapdeck::atspi::SourceWindows>(std::move(shell));
      };
    default:
      return [] { return Windows(tapdeck::atspi::X11Windows::open()); };
  }
}

}  // namespace

int main(int argc, char** argv) {
  const tapdeck::DesktopSession session = tapdeck::detect_session();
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
