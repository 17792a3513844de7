#include "paneprobe.h"
#include "session/tracker_session.h"
#include "sway/sway_tracker_platform.h"
#include "x11/linux_tracker_platform.h"

int main(int argc, char* argv[]) {
  // On any Wayland session but sway, X11 (Xwayland) still shows its own windows.
  if (paneprobe::detect_tracker_session() == paneprobe::TrackerSession::sway) {
    paneprobe::SwayTrackerPlatform platform;
    return paneprobe::run_paneprobe(argc, argv, platform);
  }
  paneprobe::LinuxTrackerPlatform platform;
  return paneprobe::run_paneprobe(argc, argv, platform);
}
