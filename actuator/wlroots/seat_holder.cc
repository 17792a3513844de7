// Test helper for headless wlroots desktops: holds one virtual pointer and
// one virtual keyboard attached until its standard input closes, as the
// physical devices of a real desktop are. Without them the seat loses its
// pointer and keyboard whenever tapdeck's devices go away, and each run
// waits on windows that must pick the devices up again.

#include <unistd.h>

#include <cstdio>

#include "wlroots/virtual_devices.h"

int main() {
  auto devices = tapdeck::VirtualDevices::open();
  if (!devices || !devices->ensure_pointer() || !devices->ensure_keyboard()) {
    std::fputs("seat_holder: no virtual devices\n", stderr);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  char byte;
  while (read(0, &byte, 1) > 0) {
  }
  return 0;
}
