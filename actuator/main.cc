#include "atspi/atspi_accessibility.h"
#include "atspi/atspi_x11.h"
#include "dispatch.h"
#include "gnome_shell/gnome_shell_windows.h"
#include "input/device_actuator_events.h"
#include "kwin/fake_input_device.h"
#include "kwin/kwin_windows.h"
#include "linux/linux_platform.h"
#include "mutter/mutter_input.h"
#include "session/desktop_session.h"
#include "sway/sway_windows.h"
#include "wlroots/virtual_devices.h"
#include "xtest/xtest_device.h"
#include "xwayland/xwayland_guarded_events.h"

namespace {

// The input device for the session. None of them connects before its first event.
tapdeck::DeviceActuatorEvents::DeviceOpener device_for(tapdeck::DesktopSession session) {
  switch (session) {
    case tapdeck::DesktopSession::sway:
    case tapdeck::DesktopSession::wlroots:
      return tapdeck::VirtualDevices::open;
    case tapdeck::DesktopSession::gnome:
      return tapdeck::mutter::open_session_mutter_input;
    case tapdeck::DesktopSession::kde:
      return tapdeck::open_kwin_fake_input;
    default:
      return tapdeck::XTestDevice::open;
  }
}

// The events for the session: XTest on a Wayland desktop that tapdeck cannot
// drive natively reaches only Xwayland windows, and only where they take
// the events; everywhere else the command fails honestly.
tapdeck::ActuatorEvents& events_for(tapdeck::DesktopSession session,
                                    tapdeck::DeviceActuatorEvents& device_events,
                                    tapdeck::XwaylandGuardedEvents& xwayland) {
  switch (session) {
    case tapdeck::DesktopSession::x11:
    case tapdeck::DesktopSession::sway:
    case tapdeck::DesktopSession::wlroots:
    case tapdeck::DesktopSession::gnome:
    case tapdeck::DesktopSession::kde:
      return device_events;
    default:
      return xwayland;
  }
}

// sway, KWin and GNOME Shell (through our extension) tell where their
// windows are; elsewhere X11 (Xwayland on Wayland) does.
tapdeck::AtspiAccessibility::WindowsOpener windows_for(tapdeck::DesktopSession session) {
  using Windows = std::unique_ptr<tapdeck::atspi::DesktopWindows>;
  switch (session) {
    case tapdeck::DesktopSession::sway:
      return [] { return Windows(tapdeck::SwayWindows::open()); };
    case tapdeck::DesktopSession::kde:
      return [] { return Windows(tapdeck::KwinWindows::open(tapdeck::atspi::X11Windows::open())); };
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
  tapdeck::DeviceActuatorEvents device_events(device_for(session));
  tapdeck::XwaylandGuardedEvents xwayland(device_events, tapdeck::read_xwayland_scene);
  tapdeck::LinuxActuatorPlatform platform(events_for(session, device_events, xwayland),
                                          accessibility);
  return tapdeck::run_tapdeck(argc, argv, platform);
}
