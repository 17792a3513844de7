// Measures one paneprobe poll against a real window: CPU and wall time per
// poll and resident memory over many polls, for the XCB backend ("xcb") and,
// as the reference, a plain Xlib query of four round trips ("xlib").
// "xcb-move" and "xcb-opacity" change the window from a second connection
// before every poll (moving it by a pixel, or setting its opacity), so that
// every poll has something to read again; only the polls are timed, with
// this thread's CPU clock. Moving needs a window that no window manager
// redirects (a top-level one with no manager running).
//
//   paneprobe_bench <xcb|xlib|xcb-move|xcb-opacity> <window-id> [polls]
//
// Run it under an X server (tests/e2e/tracker/bench.py sets one up).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "linux/desktop_tracker_platform.h"
#include "windows/x11/x11_window_source.h"
#include "windows/x11/xcb_handles.h"

namespace {

double seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// VmHWM, not getrusage's ru_maxrss: the latter survives exec and would
// report the launching process's peak.
long status_kb(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, field, length) == 0) kb = std::strtol(line + length, nullptr, 10);
  }
  std::fclose(status);
  return kb;
}

double user_and_system_seconds(double* system) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  *system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

// Returns false when the poll did not find the window.
using Poll = std::function<bool()>;

int measure(const char* mode, long polls, const Poll& poll) {
  for (int i = 0; i < 100; ++i) poll();  // connect, intern, settle caches
  long rss_early = 0;
  long misses = 0;
  double system_start = 0, system_end = 0;
  double user_start = user_and_system_seconds(&system_start);
  double wall_start = seconds(CLOCK_MONOTONIC);
  double cpu_start = seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (long i = 0; i < polls; ++i) {
    if (!poll()) ++misses;
    if (i == 1000) rss_early = status_kb("VmRSS:");
  }
  double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
  double wall = seconds(CLOCK_MONOTONIC) - wall_start;
  double user = user_and_system_seconds(&system_end) - user_start;
  double system = system_end - system_start;
  std::printf(
      "%-5s polls=%ld cpu_us_per_poll=%.2f (user %.2f, system %.2f) "
      "wall_us_per_poll=%.2f rss_kb_after_1000=%ld rss_kb_at_end=%ld peak_rss_kb=%ld "
      "misses=%ld\n",
      mode, polls, cpu / polls * 1e6, user / polls * 1e6, system / polls * 1e6, wall / polls * 1e6,
      rss_early, status_kb("VmRSS:"), status_kb("VmHWM:"), misses);
  return misses == 0 ? 0 : 1;
}

int run_xcb(std::uint32_t window, long polls) {
  paneprobe::DesktopTrackerPlatform platform(std::make_unique<desktop::X11WindowSource>());
  return measure("xcb", polls, [&] { return platform.describe_window(window).has_value(); });
}

// Another client's change, carried out by the server before it returns.
class WindowChanger {
 public:
  explicit WindowChanger(std::uint32_t window)
      : connection_(xcb_connect(nullptr, nullptr)), window_(window) {
    auto geometry = desktop::wait_reply(xcb_get_geometry_reply, connection_.get(),
                                        xcb_get_geometry(connection_.get(), window));
    if (geometry) x_ = geometry->x;
    auto atom =
        desktop::wait_reply(xcb_intern_atom_reply, connection_.get(),
                            xcb_intern_atom(connection_.get(), 0, 22, "_NET_WM_WINDOW_OPACITY"));
    if (atom) opacity_ = atom->atom;
  }

  void move() {
    std::uint32_t x = static_cast<std::uint32_t>(x_ + (++changes_ % 2));
    xcb_configure_window(connection_.get(), window_, XCB_CONFIG_WINDOW_X, &x);
    sync();
  }

  void set_opacity() {
    std::uint32_t value = 0xFFFFFFFFu - (++changes_ % 2);
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window_, opacity_,
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    sync();
  }

 private:
  void sync() {
    desktop::wait_reply(xcb_get_input_focus_reply, connection_.get(),
                        xcb_get_input_focus(connection_.get()));
  }

  desktop::XcbConnection connection_;
  std::uint32_t window_;
  std::int32_t x_ = 0;
  xcb_atom_t opacity_ = XCB_NONE;
  long changes_ = 0;
};

// Times each poll alone, leaving out the change made before it.
int measure_changed(const char* mode, long polls, const std::function<void()>& change,
                    const Poll& poll) {
  for (int i = 0; i < 100; ++i) {
    change();
    poll();
  }
  long misses = 0;
  double cpu = 0, wall = 0;
  for (long i = 0; i < polls; ++i) {
    change();
    double cpu_start = seconds(CLOCK_THREAD_CPUTIME_ID);
    double wall_start = seconds(CLOCK_MONOTONIC);
    if (!poll()) ++misses;
    wall += seconds(CLOCK_MONOTONIC) - wall_start;
    cpu += seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
  }
  std::printf(
      "%-5s polls=%ld cpu_us_per_poll=%.2f wall_us_per_poll=%.2f (polls only) "
      "rss_kb_at_end=%ld peak_rss_kb=%ld misses=%ld\n",
      mode, polls, cpu / polls * 1e6, wall / polls * 1e6, status_kb("VmRSS:"), status_kb("VmHWM:"),
      misses);
  return misses == 0 ? 0 : 1;
}

int run_xcb_changed(const std::string& mode, std::uint32_t window, long polls) {
  paneprobe::DesktopTrackerPlatform platform(std::make_unique<desktop::X11WindowSource>());
  WindowChanger changer(window);
  std::function<void()> change = [&] { changer.move(); };
  if (mode == "xcb-opacity") change = [&] { changer.set_opacity(); };
  return measure_changed(mode.c_str(), polls, change,
                         [&] { return platform.describe_window(window).has_value(); });
}

int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

// The straightforward Xlib poll: attributes, origin, opacity, state, each
// waiting for its reply before the next is sent.
bool xlib_poll(Display* display, Window window, Atom opacity_atom, Atom state_atom) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child);
  for (Atom property : {opacity_atom, state_atom}) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 64, False, AnyPropertyType, &type, &format,
                       &count, &after, &data);
    if (data) XFree(data);
  }
  return true;
}

int run_xlib(std::uint32_t window, long polls) {
  XSetErrorHandler(ignore_x_error);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display\n");
    return 2;
  }
  Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  int status = measure("xlib", polls, [&] { return xlib_poll(display, window, opacity, state); });
  XCloseDisplay(display);
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: paneprobe_bench <xcb|xlib|xcb-move|xcb-opacity> <window-id> [polls]\n");
    return 2;
  }
  std::string mode = argv[1];
  auto window = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0));
  long polls = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 20000;
  if (polls < 1001) polls = 1001;
  if (mode == "xcb") return run_xcb(window, polls);
  if (mode == "xlib") return run_xlib(window, polls);
  if (mode == "xcb-move" || mode == "xcb-opacity") return run_xcb_changed(mode, window, polls);
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
