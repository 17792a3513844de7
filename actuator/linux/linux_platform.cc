/*
 * Implements the platform's pauses, clock, output and XTest opener directly on POSIX, the C
 * streams and XTestDevice.
 */
#include "linux/linux_platform.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "xtest/xtest_device.h"

namespace tapdeck {

std::unique_ptr<InputDevice> LinuxActuatorPlatform::open_xtest() {
  return XTestDevice::open();
}

void LinuxActuatorPlatform::sleep_microseconds(std::uint32_t microseconds) {
  // Splits into whole seconds and nanoseconds, as tv_nsec must stay below one billion: 2,500,000
  // becomes 2 s and 500,000,000 ns.
  timespec remaining{static_cast<time_t>(microseconds / 1'000'000),
                     static_cast<long>(microseconds % 1'000'000) * 1000};
  // A signal cuts the sleep short; the pause must still last its full time.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

double LinuxActuatorPlatform::monotonic_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 12 s and 345,000,000 ns give 12345.0.
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Writes by length, so the view needs no terminating null.
void LinuxActuatorPlatform::write_output(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void LinuxActuatorPlatform::write_error(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

}  // namespace tapdeck
