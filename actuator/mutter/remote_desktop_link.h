#pragma once

// The calls tapdeck makes to mutter's RemoteDesktop, ScreenCast and
// DisplayConfig services, behind an interface so that the session logic
// (MutterInput) can be tested without a compositor.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mutter/monitor_layout.h"

namespace tapdeck::mutter {

class RemoteDesktopLink {
 public:
  virtual ~RemoteDesktopLink() = default;

  // The logical monitors; nullopt when the display configuration cannot be read.
  virtual std::optional<std::vector<LogicalMonitor>> read_monitors() = 0;
  // Creates a remote desktop session with one ScreenCast stream per connector
  // and starts it. The streams' names in the order of the connectors, or
  // nullopt (and nothing left open) when mutter refused any step.
  virtual std::optional<std::vector<std::string>> start_session(
      const std::vector<std::string>& connectors) = 0;
  // Whether mutter still answers, by a call that changes nothing, once
  // every event sent has been confirmed: what was sent before it has been
  // handled. False when an event was refused, or when mutter does not
  // answer in time: the link is then lost and every later call fails unsent.
  virtual bool answering() = 0;
  // Each sends one event without waiting for mutter's answer, which
  // confirm() or answering() reads; false when it could not be sent (no
  // session, the link lost).
  virtual bool move_pointer(const std::string& stream, double x, double y) = 0;
  virtual bool set_button(std::int32_t evdev_button, bool pressed) = 0;
  virtual bool set_keysym(std::uint32_t keysym, bool pressed) = 0;
  virtual bool set_keycode(std::uint32_t evdev_code, bool pressed) = 0;
  // Vertical wheel steps; positive scrolls down.
  virtual bool turn_wheel(std::int32_t steps) = 0;
  // Waits for mutter's answers to the events sent; false when one was an
  // error or did not come in time (the link is then lost).
  virtual bool confirm() = 0;
  // Ends the session started last, if any; without waiting for the answer
  // once the link is lost.
  virtual void stop_session() = 0;
};

}  // namespace tapdeck::mutter
