#include "paneprobe.h"
#include "x11/linux_tracker_platform.h"

int main(int argc, char* argv[]) {
  paneprobe::LinuxTrackerPlatform platform;
  return paneprobe::run_paneprobe(argc, argv, platform);
}
