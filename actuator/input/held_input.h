#pragma once

#include <vector>

#include "input/input_device.h"
#include "input/termination_deferral.h"

namespace tapdeck {

// The ledger of what tapdeck holds down on a device, in press order, for
// every backend alike. Nothing may stay down: the release of a key also
// releases every key still held, in reverse press order, and release_all
// lets go of everything, keys and buttons, in reverse press order (the
// caller does it on every failure and before the device goes away). An
// input counts as held from before its press is sent: a press that the
// desktop took but answered late must still be released. While anything is
// held, signals that would end the process wait (TerminationDeferral); they
// are let through once the releases have been sent.
class HeldInput {
 public:
  HeldInput() = default;
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;

  bool press_keys(InputDevice& device, const std::vector<Keysym>& modifiers, Keysym key);
  bool release_keys(InputDevice& device, Keysym key);
  bool press_button(InputDevice& device, PointerButton button);
  bool release_button(InputDevice& device, PointerButton button);
  void release_all(InputDevice& device);

  bool empty() const { return held_.empty(); }

 private:
  struct Held {
    bool is_key = true;
    Keysym keysym = kNoKeysym;
    PointerButton button = PointerButton::left;
    bool operator==(const Held&) const = default;
  };

  void hold(const Held& input);
  void drop(const Held& input);
  std::vector<Keysym> take_keys_from_top();
  void update_deferral();

  std::vector<Held> held_;
  TerminationDeferral deferral_;
};

}  // namespace tapdeck
