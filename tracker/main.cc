#include <memory>

#include "gnome_shell/gnome_shell_tracker_platform.h"
#include "linux/desktop_tracker_platform.h"
#include "paneprobe.h"
#include "session/tracker_session.h"
#include "sway/sway_tracker_platform.h"
#include "windows/kwin/kwin_window_source.h"
#include "x11/linux_tracker_platform.h"
#include "x11/x11_tracker_window_source.h"

int main(int argc, char* argv[]) {
  // On any other Wayland session, X11 (Xwayland) still shows its own windows.
  switch (paneprobe::detect_tracker_session()) {
    case paneprobe::TrackerSession::sway: {
      paneprobe::SwayTrackerPlatform platform;
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    case paneprobe::TrackerSession::kde: {
      paneprobe::DesktopTrackerPlatform platform(std::make_unique<desktop::KwinWindowSource>(
          std::make_unique<paneprobe::X11TrackerWindowSource>()));
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    case paneprobe::TrackerSession::gnome: {
      paneprobe::GnomeShellTrackerPlatform platform;
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    default: {
      paneprobe::LinuxTrackerPlatform platform;
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
  }
}
