#include <memory>

#include "atspi/atspi_accessibility.h"
#include "atspi/atspi_x11.h"
#include "atspi/source_windows.h"
#include "dispatch.h"
#include "gnome_shell/gnome_shell_windows.h"
#include "kwin/kwin_actuator_events.h"
#include "kwin/x11_client_window_source.h"
#include "linux/linux_platform.h"
#include "mutter/mutter_actuator_events.h"
#include "session/desktop_session.h"
#include "sway/sway_windows.h"
#include "windows/kwin/kwin_window_source.h"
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

// KWin's windows, Xwayland's described by X11; null when KWin does not
// offer its window management to tapdeck.
std::unique_ptr<tapdeck::atspi::DesktopWindows> open_kwin_windows() {
  auto kwin = std::make_unique<desktop::KwinWindowSource>(
      std::make_unique<tapdeck::X11ClientWindowSource>(tapdeck::atspi::X11Windows::open()));
  if (!kwin->connect()) return nullptr;
  return std::make_unique<tapdeck::atspi::SourceWindows>(std::move(kwin),
                                                         tapdeck::atspi::X11Windows::open());
}

// sway, KWin and GNOME Shell (through our extension) tell where their
// windows are; elsewhere X11 (Xwayland on Wayland) does.
tapdeck::AtspiAccessibility::WindowsOpener windows_for(tapdeck::DesktopSession session) {
  using Windows = std::unique_ptr<tapdeck::atspi::DesktopWindows>;
  switch (session) {
    case tapdeck::DesktopSession::sway:
      return [] { return Windows(tapdeck::SwayWindows::open()); };
    case tapdeck::DesktopSession::kde:
      return open_kwin_windows;
    case tapdeck::DesktopSession::gnome:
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
