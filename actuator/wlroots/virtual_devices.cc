#include "wlroots/virtual_devices.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wayland/wayland_roundtrip.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "wlroots/wayland_objects.h"
#include "wlroots/xkb_us_keymap.h"

namespace tapdeck {
namespace {

constexpr int kRoundtripTimeoutMs = 1000;
// A new keyboard reaches the windows a moment after it is created: keys sent
// earlier can be lost.
constexpr useconds_t kNewDeviceSettleUs = 50'000;
constexpr useconds_t kWheelSettleUs = 50'000;
// KEY_RESERVED: no symbol on any level of the keymap.
constexpr std::uint32_t kSilentKey = 0;
constexpr double kWheelNotchValue = 15.0;  // what a mouse wheel notch scrolls in wl_pointer units

int keymap_file(const std::string& text) {
  int fd = memfd_create("tapdeck-keymap", MFD_CLOEXEC);
  if (fd < 0) return -1;
  const char* data = text.c_str();
  std::size_t left = text.size() + 1;  // the compositor reads a NUL-terminated string
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written <= 0) {
      close(fd);
      return -1;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return fd;
}

}  // namespace

LayoutBox layout_box(const std::vector<LayoutBox>& outputs) {
  if (outputs.empty()) return {};
  int left = outputs[0].x, top = outputs[0].y;
  int right = left + outputs[0].width, bottom = top + outputs[0].height;
  for (const LayoutBox& output : outputs) {
    left = std::min(left, output.x);
    top = std::min(top, output.y);
    right = std::max(right, output.x + output.width);
    bottom = std::max(bottom, output.y + output.height);
  }
  return {left, top, right - left, bottom - top};
}

std::unique_ptr<VirtualDevices> VirtualDevices::open() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  auto objects = read_wayland_objects(display, kRoundtripTimeoutMs);
  auto keymap = XkbUsKeymap::create();
  if (!objects || !keymap) {
    objects.reset();
    wl_display_disconnect(display);
    return nullptr;
  }
  std::unique_ptr<VirtualDevices> devices(
      new VirtualDevices(display, std::move(objects), std::move(keymap)));
  if (!devices->create_devices()) return nullptr;
  return devices;
}

VirtualDevices::VirtualDevices(wl_display* display, std::unique_ptr<WaylandObjects> objects,
                               std::unique_ptr<XkbUsKeymap> keymap)
    : display_(display), objects_(std::move(objects)), keymap_(std::move(keymap)) {}

// What is held was released above (HeldInput) before the devices go.
VirtualDevices::~VirtualDevices() {
  if (wheel_turned_ && !lost_) {
    // GTK 4 handles wheel events on its next frame; when the seat loses its
    // only pointer device before that (no physical mouse attached), the
    // pointer leaves the window and the wheel events are dropped.
    desktop::roundtrip_within(display_, kRoundtripTimeoutMs);
    usleep(kWheelSettleUs);
  }
  if (objects_->pointer) zwlr_virtual_pointer_v1_destroy(objects_->pointer);
  if (objects_->keyboard) zwp_virtual_keyboard_v1_destroy(objects_->keyboard);
  objects_->pointer = nullptr;
  objects_->keyboard = nullptr;
  // The last events and the destruction must reach the compositor before we go.
  if (!lost_) desktop::roundtrip_within(display_, kRoundtripTimeoutMs);
  objects_.reset();
  wl_display_disconnect(display_);
}

bool VirtualDevices::create_devices() {
  layout_ = layout_box(objects_->outputs);
  return layout_.width > 0 && layout_.height > 0;
}

// The pointer is created with the first pointer event: the compositor moves
// its cursor itself, so its events count at once.
bool VirtualDevices::ensure_pointer() {
  if (objects_->pointer == nullptr) {
    objects_->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
        objects_->pointer_manager, objects_->seat);
  }
  return objects_->pointer != nullptr;
}

// The keyboard is created with the first key, with its keymap.
bool VirtualDevices::ensure_keyboard() {
  if (objects_->keyboard != nullptr) return true;
  objects_->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
      objects_->keyboard_manager, objects_->seat);
  return objects_->keyboard != nullptr && upload_keymap();
}

bool VirtualDevices::upload_keymap() {
  int fd = keymap_file(keymap_->text());
  if (fd < 0) return false;
  zwp_virtual_keyboard_v1_keymap(objects_->keyboard, XKB_KEYMAP_FORMAT_TEXT_V1, fd,
                                 static_cast<std::uint32_t>(keymap_->text().size() + 1));
  close(fd);
  if (!desktop::roundtrip_within(display_, kRoundtripTimeoutMs)) return false;
  introduce_keyboard();
  return true;
}

// One keymap for the whole text, uploaded once: a keymap change between
// characters could reach a window after the key it was meant for.
std::size_t VirtualDevices::prepare_keysyms(const std::vector<Keysym>& keysyms) {
  if (first_missing(keysyms) != keysyms.size()) {
    std::unique_ptr<XkbUsKeymap> extended = XkbUsKeymap::create_with(keysyms);
    if (!extended) return 0;
    keymap_ = std::move(extended);
    // A keyboard made earlier gets the new keymap; a new one is made with it.
    if (objects_->keyboard != nullptr && !upload_keymap()) return 0;
  }
  return ensure_keyboard() ? first_missing(keysyms) : 0;
}

std::size_t VirtualDevices::first_missing(const std::vector<Keysym>& keysyms) const {
  std::size_t index = 0;
  while (index != keysyms.size() && keymap_->place_of(keysyms[index])) ++index;
  return index;
}

// The compositor makes a keyboard the seat's current one, and sends its
// keymap to the focused window, only when one of its keys goes down; GTK 3
// may lose keys that arrive with a new keymap. A key that types nothing
// makes the switch ahead of the real keys.
void VirtualDevices::introduce_keyboard() {
  zwp_virtual_keyboard_v1_key(objects_->keyboard, now_ms(), kSilentKey,
                              WL_KEYBOARD_KEY_STATE_PRESSED);
  zwp_virtual_keyboard_v1_key(objects_->keyboard, now_ms(), kSilentKey,
                              WL_KEYBOARD_KEY_STATE_RELEASED);
  lost_ = !desktop::roundtrip_within(display_, kRoundtripTimeoutMs);
  // Events sent at once after a new keyboard can still be lost.
  usleep(kNewDeviceSettleUs);
}

std::uint32_t VirtualDevices::now_ms() const {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

// A compositor that takes the events without answering (stopped, stuck)
// must not earn a result line: the events count once a round trip after
// them comes back. One that misses the bound counts as lost for the rest of
// the run: what follows (the releases) is still sent, without waiting.
bool VirtualDevices::deliver() {
  if (lost_) {
    wl_display_flush(display_);
    return false;
  }
  lost_ = !desktop::roundtrip_within(display_, kRoundtripTimeoutMs);
  return !lost_;
}

bool VirtualDevices::can_type(Keysym keysym) {
  return ensure_keyboard() && keymap_->place_of(keysym).has_value();
}

bool VirtualDevices::move_pointer(int x, int y) {
  if (objects_->pointer == nullptr) return false;
  const int inside_x = std::clamp(x - layout_.x, 0, layout_.width - 1);
  const int inside_y = std::clamp(y - layout_.y, 0, layout_.height - 1);
  zwlr_virtual_pointer_v1_motion_absolute(
      objects_->pointer, now_ms(), static_cast<std::uint32_t>(inside_x),
      static_cast<std::uint32_t>(inside_y), static_cast<std::uint32_t>(layout_.width),
      static_cast<std::uint32_t>(layout_.height));
  zwlr_virtual_pointer_v1_frame(objects_->pointer);
  return deliver();
}

bool VirtualDevices::send_button(std::uint32_t button, bool pressed) {
  if (objects_->pointer == nullptr) return false;
  zwlr_virtual_pointer_v1_button(
      objects_->pointer, now_ms(), button,
      pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(objects_->pointer);
  return deliver();
}

bool VirtualDevices::button_down(PointerButton button) {
  return send_button(button == PointerButton::right ? BTN_RIGHT : BTN_LEFT, true);
}

bool VirtualDevices::button_up(PointerButton button) {
  return send_button(button == PointerButton::right ? BTN_RIGHT : BTN_LEFT, false);
}

bool VirtualDevices::turn_wheel(int clicks) {
  if (objects_->pointer == nullptr) return false;
  const int step = clicks > 0 ? -1 : 1;  // wl_pointer's positive vertical axis scrolls down
  for (int i = 0; i != clicks; i += (clicks > 0 ? 1 : -1)) {
    zwlr_virtual_pointer_v1_axis_source(objects_->pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(objects_->pointer, now_ms(),
                                          WL_POINTER_AXIS_VERTICAL_SCROLL,
                                          wl_fixed_from_double(step * kWheelNotchValue), step);
    zwlr_virtual_pointer_v1_frame(objects_->pointer);
  }
  wheel_turned_ = true;
  return deliver();
}

// The key, then the modifier state it leaves, as a keyboard reports them.
void VirtualDevices::send_key(std::uint32_t key, bool pressed) {
  zwp_virtual_keyboard_v1_key(
      objects_->keyboard, now_ms(), key,
      pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  const XkbUsKeymap::Modifiers mods = keymap_->update_key(key, pressed);
  zwp_virtual_keyboard_v1_modifiers(objects_->keyboard, mods.depressed, mods.latched, mods.locked,
                                    mods.group);
}

// A key on the Shift level goes down with Shift, unless a modifier
// already holds Shift down.
bool VirtualDevices::keys_down(const std::vector<Keysym>& modifiers, Keysym key) {
  const std::optional<XkbUsKeymap::KeyPlace> place = keymap_->place_of(key);
  if (objects_->keyboard == nullptr || !place) return false;
  for (Keysym modifier : modifiers) {
    if (auto modifier_code = keymap_->evdev_code_for(modifier)) send_key(*modifier_code, true);
  }
  const bool shift_held =
      std::find(modifiers.begin(), modifiers.end(), XKB_KEY_Shift_L) != modifiers.end();
  if (place->shifted && !shift_held) {
    if (auto shift_code = keymap_->evdev_code_for(XKB_KEY_Shift_L)) send_key(*shift_code, true);
    shifted_key_ = key;
    shifted_key_down_ = true;
  }
  send_key(place->evdev_code, true);
  return deliver();
}

bool VirtualDevices::keys_up(const std::vector<Keysym>& keys) {
  if (objects_->keyboard == nullptr) return false;
  for (Keysym key : keys) {
    if (auto place = keymap_->place_of(key)) send_key(place->evdev_code, false);
    if (key == shifted_key_) shifted_key_down_ = false;
  }
  release_shift_of_released_key();
  return deliver();
}

void VirtualDevices::release_shift_of_released_key() {
  if (shifted_key_ == kNoKeysym || shifted_key_down_) return;
  shifted_key_ = kNoKeysym;
  if (auto shift_code = keymap_->evdev_code_for(XKB_KEY_Shift_L)) send_key(*shift_code, false);
}

}  // namespace tapdeck
