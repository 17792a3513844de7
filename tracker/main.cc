#include "kwin/kwin_tracker_platform.h"
#include "linux/desktop_tracker_platform.h"
#include "paneprobe.h"
#include "session/tracker_session.h"
#include "windows/gnome_shell/gnome_shell_window_source.h"
#include "windows/sway/sway_window_source.h"
#include "x11/linux_tracker_platform.h"

int main(int argc, char* argv[]) {
  // On any other Wayland session, X11 (Xwayland) still shows its own windows.
  switch (paneprobe::detect_tracker_session()) {
    case paneprobe::TrackerSession::sway: {
      paneprobe::DesktopTrackerPlatform platform(std::make_unique<desktop::SwayWindowSource>());
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    case paneprobe::TrackerSession::kde: {
      paneprobe::KwinTrackerPlatform platform;
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    case paneprobe::TrackerSession::gnome: {
      paneprobe::DesktopTrackerPlatform platform(
          std::make_unique<desktop::GnomeShellWindowSource>());
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    default: {
      paneprobe::LinuxTrackerPlatform platform;
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
  }
}
