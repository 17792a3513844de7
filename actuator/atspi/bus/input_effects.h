#pragma once

// Watches the accessibility bus for the events an application sends while it
// handles a key, so that the focus report can wait for a toolkit that acts on
// a key a moment later: Qt runs a button's keyboard shortcut as an animated
// click, 100 ms after the key (kcalc's display then changes 85-250 ms after
// the key).

#include <dbus/dbus.h>

#include <memory>
#include <optional>
#include <string>

#include "atspi/bus/dbus.h"

namespace tapdeck::atspi {

// After the first event, this long without another ends the wait: one key
// makes a burst of events (Qt renames the window and every label showing the
// changed text within 3 ms).
inline constexpr double kInputEffectsQuietMs = 20;

// Whether waiting for an application's events can end at `now_ms`: the
// deadline has passed, or an event came and the burst is over.
bool input_effects_settled(std::optional<double> last_event_ms, double now_ms, double deadline_ms);

class InputEffectsWatch {
 public:
  // Starts watching `bus_name`'s object events on `bus`: asks the registry
  // to have applications send them (toolkits send only the kinds someone
  // listens to) and the bus to route them here. Null when that failed.
  static std::unique_ptr<InputEffectsWatch> start(DBusConnection* bus, std::string bus_name,
                                                  int timeout_ms);
  InputEffectsWatch(const InputEffectsWatch&) = delete;
  InputEffectsWatch& operator=(const InputEffectsWatch&) = delete;
  ~InputEffectsWatch();

  // Until the application's events after the key have settled, or `deadline_ms`: for a
  // toolkit that acts on a key later (the first event may be 100 ms away).
  void wait(double deadline_ms);
  // For a toolkit that acts on a key in the same turn of its main loop as it answers the
  // requests then waiting: one request through that loop, then, if events came, until they
  // have settled; at most until `deadline_ms`.
  void wait_for_turn(double deadline_ms);

 private:
  InputEffectsWatch(DBusConnection* bus, std::string bus_name);
  static DBusHandlerResult on_message(DBusConnection* bus, DBusMessage* message, void* self);

  void wait_until_quiet(double deadline_ms);

  DBusConnection* bus_;
  std::string bus_name_;
  std::optional<double> last_event_ms_;
};

}  // namespace tapdeck::atspi
