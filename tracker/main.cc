#include "gnome_shell/gnome_shell_tracker_platform.h"
#include "kwin/kwin_tracker_platform.h"
#include "paneprobe.h"
#include "session/tracker_session.h"
#include "sway/sway_tracker_platform.h"
#include "x11/linux_tracker_platform.h"

int main(int argc, char* argv[]) {
  // On any other Wayland session, X11 (Xwayland) still shows its own windows.
  switch (paneprobe::detect_tracker_session()) {
    case paneprobe::TrackerSession::sway: {
      paneprobe::SwayTrackerPlatform platform;
      return paneprobe::run_paneprobe(argc, argv, platform);
    }
    case paneprobe::TrackerSession::kde: {
      paneprobe::KwinTrackerPlatform platform;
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
