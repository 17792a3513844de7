/*
 * Picks one window source for the session, wraps it in a platform and hands that to run_paneprobe,
 * whose result becomes the exit status. The choice comes before the arguments are looked at, so
 * even a usage error has read the session clues first. Each platform is a local that outlasts the
 * run borrowing it by reference.
 */
#include <memory>

#include "linux/desktop_tracker_platform.h"
#include "paneprobe.h"
#include "session/tracker_backend.h"
#include "windows/gnome_shell/gnome_shell_window_source.h"
#include "windows/kwin/kwin_window_source.h"
#include "windows/sway/sway_window_source.h"
#include "windows/x11/x11_window_source.h"

int main(int argc, char* argv[]) {
  switch (paneprobe::tracker_backend(desktop::read_session_clues())) {
    case paneprobe::TrackerBackend::sway: {
      paneprobe::DesktopTrackerPlatform platform(std::make_unique<desktop::SwayWindowSource>());
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    case paneprobe::TrackerBackend::kwin: {
      paneprobe::DesktopTrackerPlatform platform(std::make_unique<desktop::KwinWindowSource>(
          std::make_unique<desktop::X11WindowSource>()));
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    case paneprobe::TrackerBackend::gnome_shell: {
      paneprobe::DesktopTrackerPlatform platform(
          std::make_unique<desktop::GnomeShellWindowSource>());
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    // Leaves the switch for the X11 run below, where a value outside the enum would land too.
    case paneprobe::TrackerBackend::x11:
      break;
  }
  paneprobe::DesktopTrackerPlatform platform(std::make_unique<desktop::X11WindowSource>());
  return paneprobe::run_paneprobe(argc, argv, platform);
}
