#pragma once

// A fake device for the tests of what sits above the input seam: it writes
// down each call as one line ("move 10,20", "down Control_L v", "up v
// Control_L") and answers as the test says.

#include <xkbcommon/xkbcommon.h>

#include <set>
#include <string>
#include <vector>

#include "input/input_device.h"

namespace tapdeck {

// What a device was asked, one line per call; a call that starts with
// `refuse` fails (after it is recorded: the desktop may have taken it).
struct DeviceLog {
  std::vector<std::string> calls;
  std::string refuse;
  bool typable = true;
  std::set<Keysym> untypable;  // keysyms this keymap has no room for
  bool pointer = true;
  bool note_closing = true;  // "closed" is written when the device goes
  int opened = 0;
};

inline std::string keysym_name(Keysym keysym) {
  char name[64];
  xkb_keysym_get_name(keysym, name, sizeof name);
  return name;
}

class RecordingDevice : public InputDevice {
 public:
  explicit RecordingDevice(DeviceLog& log) : log_(log) {}
  ~RecordingDevice() override {
    if (log_.note_closing) log_.calls.push_back("closed");
  }

  bool can_type(Keysym keysym) override {
    return log_.typable && log_.untypable.count(keysym) == 0;
  }
  std::size_t prepare_keysyms(const std::vector<Keysym>& keysyms) override {
    std::string call = "prepare";
    for (Keysym keysym : keysyms) call += " " + keysym_name(keysym);
    record(call);
    return InputDevice::prepare_keysyms(keysyms);
  }
  bool can_point() override { return log_.pointer; }
  bool move_pointer(int x, int y) override {
    return record("move " + std::to_string(x) + "," + std::to_string(y));
  }
  bool button_down(PointerButton button) override { return record("button down" + name(button)); }
  bool button_up(PointerButton button) override { return record("button up" + name(button)); }
  bool turn_wheel(int clicks) override { return record("wheel " + std::to_string(clicks)); }
  bool keys_down(const std::vector<Keysym>& modifiers, Keysym key) override {
    std::string call = "down";
    for (Keysym modifier : modifiers) call += " " + keysym_name(modifier);
    return record(call + " " + keysym_name(key));
  }
  bool keys_up(const std::vector<Keysym>& keys) override {
    std::string call = "up";
    for (Keysym key : keys) call += " " + keysym_name(key);
    return record(call);
  }
  bool confirm() override { return record("confirm"); }

 private:
  static std::string name(PointerButton button) {
    return button == PointerButton::right ? " right" : "";
  }
  bool record(std::string call) {
    const bool refused = !log_.refuse.empty() && call.starts_with(log_.refuse);
    log_.calls.push_back(std::move(call));
    return !refused;
  }

  DeviceLog& log_;
};

}  // namespace tapdeck
