#include "xtest/xtest_device.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;

unsigned x_button(PointerButton button) {
  return button == PointerButton::right ? kRightButton : kLeftButton;
}

void wait_for_keymap_change() {
  timespec pause{0, kKeymapSettleNanoseconds};
  while (nanosleep(&pause, &pause) != 0) {
  }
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

std::unique_ptr<XTestDevice> XTestDevice::open() {
  std::unique_ptr<X11Display> display = X11Display::open();
  if (!display) return nullptr;
  return std::make_unique<XTestDevice>(std::move(display));
}

XTestDevice::XTestDevice(std::unique_ptr<X11Display> display) : display_(std::move(display)) {
  release_xtest_leftovers(*display_);
  if (display_->lost()) return;
  if (std::optional<KeyCode> stale =
          find_stale_spare_keycode(read_keyboard_mapping(display_->get()))) {
    clear_keycode(*stale);
  }
  display_->sync_ok();
}

// What is held was released above (HeldInput) before the device goes.
XTestDevice::~XTestDevice() {
  restore_spare();
  display_->sync_ok();
}

bool XTestDevice::can_type(Keysym keysym) {
  if (keysym == NoSymbol || display_->lost()) return false;
  if (XKeysymToKeycode(display_->get(), keysym) != 0) return true;
  if (display_->lost()) return false;
  return lent_keycode_.has_value() ||
         find_spare_keycode(read_keyboard_mapping(display_->get())).has_value();
}

// Every key code is found before anything goes down, so a shortcut that
// cannot be typed whole presses nothing: without its modifier, META+Q would
// type a bare q.
bool XTestDevice::keys_down(const std::vector<Keysym>& modifiers, Keysym key) {
  if (display_->lost()) return false;
  std::optional<std::vector<KeyCode>> modifier_codes = modifier_keycodes(modifiers);
  if (!modifier_codes || display_->lost()) return false;
  const KeyPlace place = key_for_press(key);
  if (place.keycode == 0 || display_->lost()) return false;
  std::optional<std::vector<KeyCode>> shift_code;
  if (place.shifted) {
    shift_code = modifier_keycodes({XK_Shift_L});
    if (!shift_code || display_->lost()) return false;
  }
  for (std::size_t i = 0; i < modifiers.size(); ++i) press(modifiers[i], (*modifier_codes)[i]);
  if (shift_code && !is_down(shift_code->front())) {
    press(XK_Shift_L, shift_code->front());
    shifted_key_ = key;
  }
  press(key, place.keycode);
  return wait_until_handled();
}

std::optional<std::vector<KeyCode>> XTestDevice::modifier_keycodes(
    const std::vector<Keysym>& modifiers) {
  std::vector<KeyCode> codes;
  for (Keysym modifier : modifiers) {
    if (display_->lost()) return std::nullopt;
    KeyCode keycode = XKeysymToKeycode(display_->get(), modifier);
    if (keycode == 0 || !is_modifier_key(display_->get(), keycode)) return std::nullopt;
    codes.push_back(keycode);
  }
  return codes;
}

// Posting returns once the server has the events, so the pauses that follow
// are measured from their arrival and a result line never runs ahead of them.
bool XTestDevice::wait_until_handled() {
  // A request refused by the server is no loss; only a lost server fails.
  if (display_->sync_ok() || !display_->lost()) return true;
  // The server died or froze: a server that is only slow may still read
  // what is queued (the releases that follow the failure among it).
  display_->flush();
  return false;
}

bool XTestDevice::keys_up(const std::vector<Keysym>& keys) {
  for (Keysym keysym : keys) release(keysym);
  release_shift_of_released_key();
  bool handled = wait_until_handled();
  if (lent_keycode_ && !is_down(*lent_keycode_)) {
    // The application reads the released key with the lent mapping too.
    if (handled) wait_for_keymap_change();
    restore_spare();
    handled = wait_until_handled() && handled;
  }
  return handled;
}

bool XTestDevice::move_pointer(int x, int y) {
  if (display_->lost()) return false;
  XTestFakeMotionEvent(display_->get(), -1, x, y, CurrentTime);
  return wait_until_handled();
}

bool XTestDevice::button_down(PointerButton button) {
  if (display_->lost()) return false;
  XTestFakeButtonEvent(display_->get(), x_button(button), True, CurrentTime);
  return wait_until_handled();
}

bool XTestDevice::button_up(PointerButton button) {
  if (!display_->broken()) {
    XTestFakeButtonEvent(display_->get(), x_button(button), False, CurrentTime);
  }
  return wait_until_handled();
}

bool XTestDevice::turn_wheel(int clicks) {
  if (display_->lost()) return false;
  unsigned button = clicks > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(clicks); ++i) {
    if (display_->broken()) break;
    XTestFakeButtonEvent(display_->get(), button, True, CurrentTime);
    XTestFakeButtonEvent(display_->get(), button, False, CurrentTime);
  }
  return wait_until_handled();
}

XTestDevice::KeyPlace XTestDevice::key_for_press(KeySym keysym) {
  if (std::optional<KeyPlace> in_keymap = key_in_keymap(keysym)) return *in_keymap;
  if (lent_keycode_ && lent_keysym_ == keysym) return {*lent_keycode_};
  restore_spare();
  if (display_->lost()) return {};
  std::optional<KeyCode> spare = find_spare_keycode(read_keyboard_mapping(display_->get()));
  if (!spare || !map_spare(*spare, keysym)) return {};
  wait_for_keymap_change();
  return {*spare};
}

// Only the first two levels of the first group count: another group or
// level needs a modifier that the keymap may not have (a keysym there is
// typed through the spare key code instead).
std::optional<XTestDevice::KeyPlace> XTestDevice::key_in_keymap(KeySym keysym) {
  const KeyCode keycode = XKeysymToKeycode(display_->get(), keysym);
  if (keycode == 0) return std::nullopt;
  if (XkbKeycodeToKeysym(display_->get(), keycode, 0, 0) == keysym) return KeyPlace{keycode};
  if (XkbKeycodeToKeysym(display_->get(), keycode, 0, 1) == keysym) {
    return KeyPlace{keycode, true};
  }
  return std::nullopt;
}

void XTestDevice::release_shift_of_released_key() {
  if (shifted_key_ == NoSymbol) return;
  const bool still_down = std::any_of(
      down_.begin(), down_.end(), [this](const auto& key) { return key.first == shifted_key_; });
  if (still_down) return;
  shifted_key_ = NoSymbol;
  release(XK_Shift_L);
}

// A key already down is not pressed twice.
void XTestDevice::press(KeySym keysym, KeyCode keycode) {
  if (is_down(keycode)) return;
  down_.emplace_back(keysym, keycode);
  if (!display_->broken()) XTestFakeKeyEvent(display_->get(), keycode, True, CurrentTime);
}

void XTestDevice::release(KeySym keysym) {
  auto found = std::find_if(down_.begin(), down_.end(),
                            [keysym](const auto& key) { return key.first == keysym; });
  if (found == down_.end()) return;
  if (!display_->broken()) XTestFakeKeyEvent(display_->get(), found->second, False, CurrentTime);
  down_.erase(found);
}

bool XTestDevice::is_down(KeyCode keycode) const {
  return std::any_of(down_.begin(), down_.end(),
                     [keycode](const auto& key) { return key.second == keycode; });
}

bool XTestDevice::map_spare(KeyCode keycode, KeySym keysym) {
  lent_keycode_ = keycode;
  KeySym row[2] = {keysym, keysym};
  XChangeKeyboardMapping(display_->get(), keycode, 2, row, 1);
  if (!display_->sync_ok()) {
    // Refused, or the server is gone: in both cases nothing was lent.
    if (display_->lost()) clear_keycode(keycode);
    lent_keycode_.reset();
    return false;
  }
  lent_keysym_ = keysym;
  return true;
}

void XTestDevice::restore_spare() {
  if (!lent_keycode_) return;
  clear_keycode(*lent_keycode_);
  display_->sync_ok();
  lent_keycode_.reset();
  lent_keysym_ = NoSymbol;
}

void XTestDevice::clear_keycode(KeyCode keycode) {
  if (display_->broken()) return;
  KeySym row[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(display_->get(), keycode, 2, row, 1);
}

}  // namespace tapdeck
