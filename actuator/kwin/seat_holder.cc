// Test helper for headless KWin desktops: holds one fake input device until
// its standard input closes, as the physical devices of a real desktop are.
// Without it the seat loses its pointer and keyboard whenever tapdeck's
// device goes away, and the events of the next run can reach a window
// before it has picked the seat's devices up again (GTK 4 then drops them).

#include <unistd.h>

#include <cstdio>

#include "kwin/fake_input_device.h"

int main() {
  tapdeck::FakeInputOpen outcome = tapdeck::FakeInputOpen::no_compositor;
  auto device = tapdeck::FakeInputDevice::open(&outcome);
  if (!device) {
    std::fputs("kwin_seat_holder: no fake input\n", stderr);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  char byte;
  while (read(0, &byte, 1) > 0) {
  }
  return 0;
}
