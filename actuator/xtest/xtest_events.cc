#include "xtest/xtest_events.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace tapdeck {
namespace {

// Applications refresh their copy of the keymap when the server announces a
// change; a key press that reaches them before that is read with the old map.
constexpr long kKeymapSettleNanoseconds = 50'000'000;

void wait_for_keymap_change() {
  timespec pause{0, kKeymapSettleNanoseconds};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

bool holds(const std::vector<KeyCode>& held, KeyCode keycode) {
  return std::find(held.begin(), held.end(), keycode) != held.end();
}

}  // namespace

int wheel_clicks_for_pixels(std::int32_t pixel_delta) {
  long long clicks = std::llround(static_cast<double>(pixel_delta) / kPixelsPerWheelClick);
  return static_cast<int>(std::clamp<long long>(clicks, -kMaxWheelClicks, kMaxWheelClicks));
}

std::optional<int> x_coordinate(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double clamped = std::clamp(value, -32768.0, 32767.0);
  return static_cast<int>(std::lround(clamped));
}

XTestEvents::XTestEvents(std::unique_ptr<X11Display> display) : display_(std::move(display)) {}

XTestEvents::~XTestEvents() {
  release_held_keys();
  release_held_buttons();
  restore_spare();
  display_->sync_ok();
}

bool XTestEvents::can_type(KeySym keysym) {
  if (keysym == NoSymbol) return false;
  if (XKeysymToKeycode(display_->get(), keysym) != 0) return true;
  return lent_keycode_.has_value() || find_spare_keycode().has_value();
}

void XTestEvents::press_key(KeySym keysym, const std::vector<KeySym>& modifiers) {
  for (KeySym modifier : modifiers) {
    KeyCode keycode = XKeysymToKeycode(display_->get(), modifier);
    if (keycode != 0 && !holds(held_keys_, keycode)) fake_key(keycode, true);
  }
  KeyCode keycode = keycode_for_press(keysym);
  if (keycode != 0 && !holds(held_keys_, keycode)) fake_key(keycode, true);
  wait_until_handled();
}

// Posting returns once the server has the events, so the pauses that follow
// are measured from their arrival and a result line never runs ahead of them.
void XTestEvents::wait_until_handled() {
  XSync(display_->get(), False);
}

void XTestEvents::release_key(KeySym keysym) {
  KeyCode keycode = keysym == lent_keysym_ && lent_keycode_
                        ? *lent_keycode_
                        : XKeysymToKeycode(display_->get(), keysym);
  if (keycode != 0 && holds(held_keys_, keycode)) fake_key(keycode, false);
  release_held_keys();
  wait_until_handled();
  if (lent_keycode_) {
    // The application reads the released key with the lent mapping too.
    wait_for_keymap_change();
    restore_spare();
  }
  defer_termination_while_held();
}

void XTestEvents::move_pointer(int x, int y) {
  XTestFakeMotionEvent(display_->get(), -1, x, y, CurrentTime);
  wait_until_handled();
}

void XTestEvents::press_button(unsigned button) {
  held_buttons_.push_back(button);
  defer_termination_while_held();
  XTestFakeButtonEvent(display_->get(), button, True, CurrentTime);
  wait_until_handled();
}

void XTestEvents::release_button(unsigned button) {
  XTestFakeButtonEvent(display_->get(), button, False, CurrentTime);
  std::erase(held_buttons_, button);
  wait_until_handled();
  defer_termination_while_held();
}

void XTestEvents::turn_wheel(int clicks) {
  unsigned button = clicks > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(clicks); ++i) {
    XTestFakeButtonEvent(display_->get(), button, True, CurrentTime);
    XTestFakeButtonEvent(display_->get(), button, False, CurrentTime);
  }
  wait_until_handled();
}

KeyCode XTestEvents::keycode_for_press(KeySym keysym) {
  KeyCode keycode = XKeysymToKeycode(display_->get(), keysym);
  if (keycode != 0) return keycode;
  if (lent_keycode_ && lent_keysym_ == keysym) return *lent_keycode_;
  restore_spare();
  std::optional<KeyCode> spare = find_spare_keycode();
  if (!spare || !map_spare(*spare, keysym)) return 0;
  wait_for_keymap_change();
  return *spare;
}

void XTestEvents::fake_key(KeyCode keycode, bool down) {
  if (down) {
    held_keys_.push_back(keycode);
    defer_termination_while_held();
  }
  XTestFakeKeyEvent(display_->get(), keycode, down ? True : False, CurrentTime);
  if (!down) std::erase(held_keys_, keycode);
}

void XTestEvents::defer_termination_while_held() {
  termination_deferral_.set_deferred(!held_keys_.empty() || !held_buttons_.empty() ||
                                     lent_keycode_.has_value());
}

void XTestEvents::release_held_keys() {
  while (!held_keys_.empty()) fake_key(held_keys_.back(), false);
}

void XTestEvents::release_held_buttons() {
  while (!held_buttons_.empty()) release_button(held_buttons_.back());
}

std::optional<KeyCode> XTestEvents::find_spare_keycode() {
  int min_keycode = 0, max_keycode = 0, per_keycode = 0;
  XDisplayKeycodes(display_->get(), &min_keycode, &max_keycode);
  int count = max_keycode - min_keycode + 1;
  KeySym* map =
      XGetKeyboardMapping(display_->get(), static_cast<KeyCode>(min_keycode), count, &per_keycode);
  if (map == nullptr) return std::nullopt;
  std::optional<KeyCode> spare;
  // From the top: the low codes are the ones real keyboards use.
  for (int index = count - 1; index >= 0 && !spare; --index) {
    const KeySym* row = map + static_cast<long>(index) * per_keycode;
    if (std::all_of(row, row + per_keycode, [](KeySym s) { return s == NoSymbol; })) {
      spare = static_cast<KeyCode>(min_keycode + index);
    }
  }
  XFree(map);
  return spare;
}

bool XTestEvents::map_spare(KeyCode keycode, KeySym keysym) {
  lent_keycode_ = keycode;
  defer_termination_while_held();
  KeySym row[2] = {keysym, keysym};
  XChangeKeyboardMapping(display_->get(), keycode, 2, row, 1);
  if (!display_->sync_ok()) {
    lent_keycode_.reset();
    defer_termination_while_held();
    return false;
  }
  lent_keysym_ = keysym;
  return true;
}

void XTestEvents::restore_spare() {
  if (!lent_keycode_) return;
  KeySym row[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(display_->get(), *lent_keycode_, 2, row, 1);
  display_->sync_ok();
  lent_keycode_.reset();
  lent_keysym_ = NoSymbol;
  defer_termination_while_held();
}

}  // namespace tapdeck
