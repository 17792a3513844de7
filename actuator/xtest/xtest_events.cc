#include "xtest/xtest_events.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "xtest/input_leftovers.h"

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

// A key code sets a modifier only when the modifier map lists it.
bool is_modifier_key(Display* display, KeyCode keycode) {
  XModifierKeymap* modifiers = XGetModifierMapping(display);
  if (modifiers == nullptr) return false;
  const KeyCode* codes = modifiers->modifiermap;
  const KeyCode* end = codes + 8 * modifiers->max_keypermod;
  const bool listed = std::find(codes, end, keycode) != end;
  XFreeModifiermap(modifiers);
  return listed;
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

XTestEvents::XTestEvents(std::unique_ptr<X11Display> display) : display_(std::move(display)) {
  release_xtest_leftovers(*display_);
  if (display_->lost()) return;
  if (std::optional<KeyCode> stale =
          find_stale_spare_keycode(read_keyboard_mapping(display_->get()))) {
    clear_keycode(*stale);
  }
  display_->sync_ok();
}

XTestEvents::~XTestEvents() {
  release_held_keys();
  release_held_buttons();
  restore_spare();
  display_->sync_ok();
}

bool XTestEvents::can_type(KeySym keysym) {
  if (keysym == NoSymbol || display_->lost()) return false;
  if (XKeysymToKeycode(display_->get(), keysym) != 0) return true;
  if (display_->lost()) return false;
  return lent_keycode_.has_value() ||
         find_spare_keycode(read_keyboard_mapping(display_->get())).has_value();
}

// Every key code is found before anything goes down, so a shortcut that
// cannot be typed whole presses nothing: without its modifier, META+Q would
// type a bare q.
bool XTestEvents::press_key(KeySym keysym, const std::vector<KeySym>& modifiers) {
  if (display_->lost()) return false;
  std::optional<std::vector<KeyCode>> modifier_codes = modifier_keycodes(modifiers);
  if (!modifier_codes || display_->lost()) return false;
  KeyCode keycode = keycode_for_press(keysym);
  if (keycode == 0 || display_->lost()) return false;
  pressed_keysym_ = keysym;
  pressed_keycode_ = keycode;
  for (KeyCode code : *modifier_codes) {
    if (!holds(held_keys_, code)) fake_key(code, true);
  }
  if (!holds(held_keys_, keycode)) fake_key(keycode, true);
  return wait_until_handled();
}

std::optional<std::vector<KeyCode>> XTestEvents::modifier_keycodes(
    const std::vector<KeySym>& modifiers) {
  std::vector<KeyCode> codes;
  for (KeySym modifier : modifiers) {
    if (display_->lost()) return std::nullopt;
    KeyCode keycode = XKeysymToKeycode(display_->get(), modifier);
    if (keycode == 0 || !is_modifier_key(display_->get(), keycode)) return std::nullopt;
    codes.push_back(keycode);
  }
  return codes;
}

// Posting returns once the server has the events, so the pauses that follow
// are measured from their arrival and a result line never runs ahead of them.
bool XTestEvents::wait_until_handled() {
  // A request refused by the server is no loss; only a lost server fails.
  if (display_->sync_ok() || !display_->lost()) return true;
  give_up();
  return false;
}

// The server died or froze: what is held is released without waiting (a
// server that is only slow may still read it), and the signals deferred
// meanwhile are let through.
void XTestEvents::give_up() {
  release_held_keys();
  release_held_buttons();
  restore_spare();
  display_->flush();
  defer_termination_while_held();
}

bool XTestEvents::release_key(KeySym keysym) {
  KeyCode keycode = keysym == pressed_keysym_ || display_->lost()
                        ? pressed_keycode_
                        : XKeysymToKeycode(display_->get(), keysym);
  if (keycode != 0 && holds(held_keys_, keycode)) fake_key(keycode, false);
  release_held_keys();
  bool handled = wait_until_handled();
  if (lent_keycode_) {
    // The application reads the released key with the lent mapping too.
    if (handled) wait_for_keymap_change();
    restore_spare();
    handled = wait_until_handled() && handled;
  }
  defer_termination_while_held();
  return handled;
}

bool XTestEvents::move_pointer(int x, int y) {
  if (display_->lost()) return false;
  XTestFakeMotionEvent(display_->get(), -1, x, y, CurrentTime);
  return wait_until_handled();
}

bool XTestEvents::press_button(unsigned button) {
  if (display_->lost()) return false;
  held_buttons_.push_back(button);
  defer_termination_while_held();
  XTestFakeButtonEvent(display_->get(), button, True, CurrentTime);
  return wait_until_handled();
}

bool XTestEvents::release_button(unsigned button) {
  if (!display_->broken()) XTestFakeButtonEvent(display_->get(), button, False, CurrentTime);
  std::erase(held_buttons_, button);
  bool handled = wait_until_handled();
  defer_termination_while_held();
  return handled;
}

bool XTestEvents::turn_wheel(int clicks) {
  if (display_->lost()) return false;
  unsigned button = clicks > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(clicks); ++i) {
    if (display_->broken()) break;
    XTestFakeButtonEvent(display_->get(), button, True, CurrentTime);
    XTestFakeButtonEvent(display_->get(), button, False, CurrentTime);
  }
  return wait_until_handled();
}

KeyCode XTestEvents::keycode_for_press(KeySym keysym) {
  KeyCode keycode = XKeysymToKeycode(display_->get(), keysym);
  if (keycode != 0) return keycode;
  if (lent_keycode_ && lent_keysym_ == keysym) return *lent_keycode_;
  restore_spare();
  if (display_->lost()) return 0;
  std::optional<KeyCode> spare = find_spare_keycode(read_keyboard_mapping(display_->get()));
  if (!spare || !map_spare(*spare, keysym)) return 0;
  wait_for_keymap_change();
  return *spare;
}

void XTestEvents::fake_key(KeyCode keycode, bool down) {
  if (down) {
    held_keys_.push_back(keycode);
    defer_termination_while_held();
  }
  if (!display_->broken()) {
    XTestFakeKeyEvent(display_->get(), keycode, down ? True : False, CurrentTime);
  }
  if (!down) std::erase(held_keys_, keycode);
}

void XTestEvents::defer_termination_while_held() {
  termination_deferral_.set_deferred(
      !display_->lost() &&
      (!held_keys_.empty() || !held_buttons_.empty() || lent_keycode_.has_value()));
}

void XTestEvents::release_held_keys() {
  while (!held_keys_.empty()) fake_key(held_keys_.back(), false);
}

void XTestEvents::release_held_buttons() {
  while (!held_buttons_.empty()) {
    if (!display_->broken()) {
      XTestFakeButtonEvent(display_->get(), held_buttons_.back(), False, CurrentTime);
    }
    held_buttons_.pop_back();
  }
}

bool XTestEvents::map_spare(KeyCode keycode, KeySym keysym) {
  lent_keycode_ = keycode;
  defer_termination_while_held();
  KeySym row[2] = {keysym, keysym};
  XChangeKeyboardMapping(display_->get(), keycode, 2, row, 1);
  if (!display_->sync_ok()) {
    // Refused, or the server is gone: in both cases nothing was lent.
    if (display_->lost()) clear_keycode(keycode);
    lent_keycode_.reset();
    defer_termination_while_held();
    return false;
  }
  lent_keysym_ = keysym;
  return true;
}

void XTestEvents::restore_spare() {
  if (!lent_keycode_) return;
  clear_keycode(*lent_keycode_);
  display_->sync_ok();
  lent_keycode_.reset();
  lent_keysym_ = NoSymbol;
  defer_termination_while_held();
}

void XTestEvents::clear_keycode(KeyCode keycode) {
  if (display_->broken()) return;
  KeySym row[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(display_->get(), keycode, 2, row, 1);
}

}  // namespace tapdeck
