#include <cstdio>
#include <memory>
#include <string>

#include "atspi/atspi_accessibility.h"
#include "atspi/atspi_x11.h"
#include "atspi/source_windows.h"
#include "dispatch.h"
#include "input/device_actuator_events.h"
#include "kwin/fake_input_device.h"
#include "linux/linux_platform.h"
#include "mutter/mutter_input.h"
#include "session/desktop_session.h"
#include "windows/gnome_shell/gnome_shell_window_source.h"
#include "windows/kwin/kwin_window_source.h"
#include "windows/sway/sway_window_source.h"
#include "windows/x11/x11_window_source.h"
#include "wlroots/virtual_devices.h"
#include "xtest/xtest_device.h"
#include "xwayland/xwayland_guarded_device.h"

namespace {

// XTest on a Wayland desktop that tapdeck cannot drive natively reaches
// only Xwayland windows, and only where they take the events; everywhere
// else the command fails honestly.
std::unique_ptr<tapdeck::InputDevice> open_xwayland_xtest() {
  std::unique_ptr<tapdeck::InputDevice> xtest = tapdeck::XTestDevice::open();
  if (!xtest) return nullptr;
  return std::make_unique<tapdeck::XwaylandGuardedDevice>(std::move(xtest),
                                                          tapdeck::read_xwayland_scene);
}

// The input device for the session. None of them connects before its first event.
tapdeck::DeviceActuatorEvents::DeviceOpener device_for(desktop::Session session) {
  switch (session) {
    case desktop::Session::x11:
      return tapdeck::XTestDevice::open;
    case desktop::Session::sway:
    case desktop::Session::wlroots:
      return tapdeck::VirtualDevices::open;
    case desktop::Session::gnome:
      return tapdeck::mutter::open_session_mutter_input;
    case desktop::Session::kde:
      return tapdeck::open_kwin_fake_input;
    default:
      return open_xwayland_xtest;
  }
}

// KWin's windows, Xwayland's described by X11; null when KWin does not
// offer its window management to tapdeck.
std::unique_ptr<tapdeck::atspi::DesktopWindows> open_kwin_windows() {
  auto kwin =
      std::make_unique<desktop::KwinWindowSource>(std::make_unique<desktop::X11WindowSource>());
  if (!kwin->connect()) return nullptr;
  return std::make_unique<tapdeck::atspi::SourceWindows>(std::move(kwin),
                                                         tapdeck::atspi::X11Windows::open());
}

// GNOME Shell's windows through our extension; without it, Xwayland still
// shows its own. An extension that refuses this program is the one case the
// user can fix, and not from the command line: said once, then the search
// goes on without native windows.
std::unique_ptr<tapdeck::atspi::DesktopWindows> open_gnome_shell_windows() {
  desktop::ShellAccess access = desktop::ShellAccess::no_extension;
  std::unique_ptr<desktop::WindowSource> shell = desktop::GnomeShellWindowSource::open(&access);
  if (access == desktop::ShellAccess::refused) {
    const std::string message =
        "tapdeck: " + desktop::shell_refusal_message() + "; native windows are not searched\n";
    std::fputs(message.c_str(), stderr);
  }
  if (!shell) return tapdeck::atspi::X11Windows::open();
  return std::make_unique<tapdeck::atspi::SourceWindows>(std::move(shell));
}

// sway, KWin and GNOME Shell (through our extension) tell where their
// windows are; elsewhere X11 (Xwayland on Wayland) does.
tapdeck::AtspiAccessibility::WindowsOpener windows_for(desktop::Session session) {
  using Windows = std::unique_ptr<tapdeck::atspi::DesktopWindows>;
  switch (session) {
    case desktop::Session::sway:
      return []() -> Windows {
        std::unique_ptr<desktop::WindowSource> sway = desktop::SwayWindowSource::open();
        if (!sway) return nullptr;
        return std::make_unique<tapdeck::atspi::SourceWindows>(std::move(sway));
      };
    case desktop::Session::kde:
      return open_kwin_windows;
    case desktop::Session::gnome:
      return open_gnome_shell_windows;
    default:
      return [] { return Windows(tapdeck::atspi::X11Windows::open()); };
  }
}

}  // namespace

int main(int argc, char** argv) {
  const desktop::Session session = desktop::detect_session();
  tapdeck::AtspiAccessibility accessibility(windows_for(session));
  tapdeck::DeviceActuatorEvents events(device_for(session));
  tapdeck::LinuxActuatorPlatform platform(events, accessibility);
  return tapdeck::run_tapdeck(argc, argv, platform);
}
