// Measures the target search on a real AT-SPI desktop (run it inside one, e.g.
// through tests/e2e/actuator/bench_search.py, which starts the fixtures):
//
//   atspi_bench search X Y TARGET   the search of tapdeck's smart commands over
//                                   the window at (X, Y), in this cold process
//   atspi_bench plain X Y           the reference: a plain libatspi walk of the
//                                   same window, one request per property
//
// Each prints one line of figures: elements examined, milliseconds, rate.

#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "atspi/atspi_accessibility.h"
#include "atspi/atspi_x11.h"
#include "atspi/bus/dbus.h"
#include "linux/linux_platform.h"
#include "owned_ref.h"
#include "reports.h"
#include "smart_action.h"
#include "target_search.h"
#include "unicode_text.h"

namespace {

using tapdeck::AccessibilityService;
using tapdeck::OwnedElement;
using tapdeck::OwnedValue;
using tapdeck::atspi::monotonic_ms;

// The plain walk stops at the same limits as the search, so that the two rates can be compared.
constexpr int kBudget = tapdeck::kSearchBudget;
constexpr double kDeadlineMs = tapdeck::kSearchTimeMs;

OwnedElement copy_parent(AccessibilityService& ax, tapdeck::ElementRef element) {
  tapdeck::ValueRef raw = nullptr;
  // raw stays null when the read fails, so it can be wrapped before ok is checked.
  const bool ok = ax.copy_attribute_value(element, tapdeck::kAXParent, &raw);
  OwnedValue value(ax, raw);
  // The empty result is what ends the climb in window_at.
  if (!ok || !value) return OwnedElement();
  // The new handle is made while the value still lives; the value is released on return.
  return OwnedElement(ax, ax.copy_element_value(value.get()));
}

// The window under the point, found as the smart commands find it.
OwnedElement window_at(AccessibilityService& ax, tapdeck::ElementRef system_wide, double x,
                       double y) {
  OwnedElement current(
      ax, ax.copy_element_at_position(system_wide, static_cast<float>(x), static_cast<float>(y)));
  // Climbs from the hit element to the first ancestor with the window role, the element itself
  // included. If the parents run out first, the result is empty.
  while (current &&
         tapdeck::copy_string_attribute(ax, current.get(), tapdeck::kAXRole) != "AXWindow") {
    // The parent is read before the assignment lets go of the child it is read from.
    current = copy_parent(ax, current.get());
  }
  return current;
}

int bench_search(double x, double y, const char* target) {
  const double start = monotonic_ms();
  // Declared ahead of the owners below so that it is destroyed after them: they release their
  // handles through it.
  tapdeck::AtspiAccessibility ax;
  tapdeck::LinuxActuatorPlatform platform(ax);
  OwnedElement system_wide(ax, ax.create_system_wide_element());
  if (!system_wide) {
    std::printf("search: no accessibility bus\n");
    return 1;
  }
  // Comes after the connection, which therefore ran with the service's default timeout.
  ax.set_messaging_timeout(system_wide.get(), tapdeck::kMessagingTimeoutSeconds);
  const double connected = monotonic_ms();
  OwnedElement window = window_at(ax, system_wide.get(), x, y);
  if (!window) {
    std::printf("search: no window at %.0f,%.0f\n", x, y);
    return 1;
  }
  // The search is timed from here, so connecting and finding the window are reported apart from
  // it.
  const double found = monotonic_ms();
  tapdeck::SearchRun run;
  run.x = x;
  run.y = y;
  run.target = tapdeck::read_search_target(target);
  run.wants_text_input = tapdeck::target_wants_text_input(target);
  run.deadline_ms = found + kDeadlineMs;
  // Takes a duration, while run.deadline_ms is a moment on the monotonic clock; both allow the
  // same time.
  ax.set_request_deadline(system_wide.get(), kDeadlineMs);
  tapdeck::search_tree(platform, window.get(), run);
  // Read before the label is fetched, so that those requests do not count as search time.
  const double searched = monotonic_ms();
  const std::optional<std::string> label =
      run.best.element ? tapdeck::copy_element_label(ax, run.best.element.get()) : std::nullopt;
  // The rate is elements per millisecond times 1000: 300 elements in 150 ms print as 2000
  // elements/s.
  std::printf(
      "search: %d elements in %.1f ms (%.0f elements/s); connect %.1f ms, window %.1f ms; "
      "match %s\n",
      run.visited_count, searched - found, run.visited_count / (searched - found) * 1000.0,
      connected - start, found - connected, label ? label->c_str() : "none");
  return 0;
}

// Returns a reference the caller must drop, or null when no application has this pid.
AtspiAccessible* application_of(pid_t pid) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* found = nullptr;
  const int count = atspi_accessible_get_child_count(desktop, nullptr);
  for (int i = 0; i < count && found == nullptr; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app == nullptr) continue;
    if (atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid)) {
      found = app;
    } else {
      // Every child comes with a reference of its own, so those that do not match are let go at
      // once.
      g_object_unref(app);
    }
  }
  g_object_unref(desktop);
  return found;
}

// Takes the first child whose name equals the title exactly; the caller owns the reference
// returned.
AtspiAccessible* frame_titled(AtspiAccessible* app, const std::string& title) {
  const int count = atspi_accessible_get_child_count(app, nullptr);
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* frame = atspi_accessible_get_child_at_index(app, i, nullptr);
    if (frame == nullptr) continue;
    gchar* name = atspi_accessible_get_name(frame, nullptr);
    const bool same = name != nullptr && title == name;
    g_free(name);
    if (same) return frame;
    g_object_unref(frame);
  }
  return nullptr;
}

// What the search asks of every element, one libatspi request at a time.
void examine_plainly(AtspiAccessible* element, std::deque<AtspiAccessible*>& queue) {
  // The answers are thrown away: only the time the requests take matters here.
  g_free(atspi_accessible_get_name(element, nullptr));
  g_free(atspi_accessible_get_description(element, nullptr));
  atspi_accessible_get_role(element, nullptr);
  // Not every element has a component interface, and one without it has no extents to ask for.
  if (AtspiComponent* component = atspi_accessible_get_component_iface(element)) {
    g_free(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr));
    g_object_unref(component);
  }
  const int children = atspi_accessible_get_child_count(element, nullptr);
  for (int i = 0; i < children; ++i) {
    if (AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, nullptr)) {
      // The reference moves into the queue; bench_plain drops it.
      queue.push_back(child);
    }
  }
}

int bench_plain(double x, double y) {
  std::unique_ptr<tapdeck::atspi::X11Windows> x11 = tapdeck::atspi::X11Windows::open();
  // X supplies the pid and the title, which lead to the application and then to its frame in the
  // accessibility tree.
  const auto client = x11 ? x11->client_at(static_cast<int>(x), static_cast<int>(y)) : std::nullopt;
  if (!client) {
    std::printf("plain: no window at %.0f,%.0f\n", x, y);
    return 1;
  }
  // libatspi's own request timeout, without its 15 s allowance for new applications.
  atspi_set_timeout(800, 0);
  // 0 means started and 1 means already running, so only higher results are failures.
  if (atspi_init() > 1) return 1;
  const double start = monotonic_ms();
  AtspiAccessible* app = application_of(static_cast<pid_t>(client->pid));
  AtspiAccessible* frame = app != nullptr ? frame_titled(app, client->title) : nullptr;
  // The frame holds its own reference, so the application can go even when the frame is used
  // further.
  if (app != nullptr) g_object_unref(app);
  if (frame == nullptr) {
    std::printf("plain: no accessible window titled %s\n", client->title.c_str());
    return 1;
  }
  const double found = monotonic_ms();
  std::deque<AtspiAccessible*> queue{frame};
  int examined = 0;
  // Breadth first: children join at the back and the next element leaves from the front. The clock
  // is checked only between elements, so a slow one can run past the deadline.
  for (; !queue.empty() && examined < kBudget && monotonic_ms() - found <= kDeadlineMs;
       ++examined) {
    AtspiAccessible* element = queue.front();
    queue.pop_front();
    examine_plainly(element, queue);
    g_object_unref(element);
  }
  const double walked = monotonic_ms();
  // When the budget or the time ran out, elements not yet examined are still in the queue with
  // their references.
  for (AtspiAccessible* element : queue) g_object_unref(element);
  std::printf("plain: %d elements in %.1f ms (%.0f elements/s); window %.1f ms\n", examined,
              walked - found, examined / (walked - found) * 1000.0, found - start);
  return 0;
}

}  // namespace

// Returns 0 after printing figures, 1 when there was nothing to measure and 2 for wrong arguments.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // argc counts the program name too, hence 5 for a mode and three arguments.
  if (mode == "search" && argc == 5) {
    return bench_search(std::atof(argv[2]), std::atof(argv[3]), argv[4]);
  }
  if (mode == "plain" && argc == 4) return bench_plain(std::atof(argv[2]), std::atof(argv[3]));
  std::fprintf(stderr, "usage: atspi_bench search X Y TARGET | plain X Y\n");
  return 2;
}
