#include "kwin/fake_input_device.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "fake-input-client-protocol.h"
#include "kwin/authorization_entry.h"
#include "kwin/current_layout.h"
#include "kwin/held_codes_record.h"
#include "kwin/kwin_keymap.h"
#include "wayland/wayland_roundtrip.h"

namespace tapdeck {
namespace {

using Globals = FakeInputDevice::Globals;

constexpr int kRoundtripTimeoutMs = 1000;
// KWin answers a new client only after looking up its .desktop file, which
// takes hundreds of milliseconds on a busy desktop. Nothing has been sent by
// then, so a slow welcome loses no input: it gets a longer bound than the
// confirmation of events.
constexpr int kWelcomeTimeoutMs = 3000;
// Absolute motion and keys came with version 4 of the interface.
constexpr std::uint32_t kFakeInputVersion = 4;
constexpr double kWheelNotchValue = 15.0;  // what a mouse wheel notch scrolls in wl_pointer units
// 1/256 of a wl_pointer unit: GTK 4 scrolls 0.01 px for it.
constexpr wl_fixed_t kSmallestAxisValue = 1;
// GTK 4 handles wheel events on its next frame: the connection must stay a
// moment for them to count.
constexpr useconds_t kWheelSettleUs = 50'000;

void on_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto* globals = static_cast<Globals*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      // The text is NUL-terminated within size.
      globals->keymap_text.assign(static_cast<const char*>(mapped),
                                  strnlen(static_cast<const char*>(mapped), size));
      munmap(mapped, size);
    }
  }
  close(fd);
}
void on_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void on_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void on_key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {on_keymap, on_enter,     on_leave,
                                                on_key,    on_modifiers, on_repeat_info};

void on_capabilities(void* data, wl_seat*, uint32_t capabilities) {
  static_cast<Globals*>(data)->seat_capabilities = capabilities;
}
void on_seat_name(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {on_capabilities, on_seat_name};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
      globals->fake_input == nullptr) {
    globals->fake_input_version = std::min(version, kFakeInputVersion);
    globals->fake_input = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
        registry, name, &org_kde_kwin_fake_input_interface, globals->fake_input_version));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    wl_seat_add_listener(globals->seat, &kSeatListener, globals);
  }
}
void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

void destroy_globals(Globals& globals) {
  if (globals.keyboard) wl_keyboard_destroy(globals.keyboard);
  if (globals.seat) wl_seat_destroy(globals.seat);
  // Version 4 of the interface has no destructor request.
  if (globals.fake_input) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(globals.fake_input));
  if (globals.registry) wl_registry_destroy(globals.registry);
  globals = Globals{};
}

bool read_globals(wl_display* display, Globals& globals) {
  globals.registry = wl_display_get_registry(display);
  wl_registry_add_listener(globals.registry, &kRegistryListener, &globals);
  return desktop::roundtrip_within(display, kWelcomeTimeoutMs);
}

// The seat's capabilities, then the keyboard's keymap: two round trips that
// only keys need. The keyboard is asked for only to learn the keymap.
std::unique_ptr<KwinKeymap> read_session_keymap(wl_display* display, Globals& globals) {
  if (globals.seat != nullptr && desktop::roundtrip_within(display, kWelcomeTimeoutMs) &&
      (globals.seat_capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
    globals.keyboard = wl_seat_get_keyboard(globals.seat);
    wl_keyboard_add_listener(globals.keyboard, &kKeyboardListener, &globals);
    desktop::roundtrip_within(display, kWelcomeTimeoutMs);
  }
  std::unique_ptr<KwinKeymap> keymap;
  if (!globals.keymap_text.empty()) keymap = KwinKeymap::from_text(globals.keymap_text);
  if (!keymap) return KwinKeymap::us_default();
  keymap->set_layout(kwin_current_layout());
  return keymap;
}

std::uint32_t evdev_button(PointerButton button) {
  return button == PointerButton::right ? BTN_RIGHT : BTN_LEFT;
}

// This program's absolute path, as KWin compares it with Exec=.
std::string running_program() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

std::unique_ptr<FakeInputDevice> FakeInputDevice::open(FakeInputOpen* outcome) {
  *outcome = FakeInputOpen::no_compositor;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  auto globals = std::make_unique<Globals>();
  const bool answered = read_globals(display, *globals);
  bool ready = answered && globals->fake_input != nullptr && globals->fake_input_version >= 4;
  if (ready) {
    org_kde_kwin_fake_input_authenticate(globals->fake_input, "tapdeck",
                                         "clicks and types for voice and script commands");
    // KWin takes events only once it has handled the authentication.
    ready = desktop::roundtrip_within(display, kWelcomeTimeoutMs);
  }
  if (!ready) {
    if (answered && globals->fake_input == nullptr) *outcome = FakeInputOpen::refused;
    destroy_globals(*globals);
    wl_display_disconnect(display);
    return nullptr;
  }
  *outcome = FakeInputOpen::opened;
  std::unique_ptr<FakeInputDevice> device(new FakeInputDevice(display, std::move(globals)));
  device->release_leftovers();
  return device;
}

FakeInputDevice::FakeInputDevice(wl_display* display, std::unique_ptr<Globals> globals)
    : display_(display), globals_(std::move(globals)), record_(HeldCodesRecord::for_session()) {}

// KWin does not release what a fake input client held when the client dies
// (a run killed mid-shortcut): the run after it does, before its own events.
void FakeInputDevice::release_leftovers() {
  const std::vector<HeldCode> leftovers = record_->take_leftovers();
  if (leftovers.empty()) return;
  for (const HeldCode& held : leftovers) send(held, false);
  if (!deliver()) record_->add(leftovers);  // still down: the next run tries again
}

const KwinKeymap* FakeInputDevice::keymap() {
  if (!keymap_tried_) {
    keymap_tried_ = true;
    keymap_ = read_session_keymap(display_, *globals_);
  }
  return keymap_.get();
}

// What is held was released above (HeldInput) before the device goes.
FakeInputDevice::~FakeInputDevice() {
  // The last events must reach the compositor, and the windows handle the
  // wheel, before the device goes away with the connection.
  if (!lost_) desktop::roundtrip_within(display_, kRoundtripTimeoutMs);
  if (wheel_turned_ && !lost_) usleep(kWheelSettleUs);
  destroy_globals(*globals_);
  wl_display_disconnect(display_);
}

// A compositor that takes the events without answering (stopped, stuck)
// must not earn a result line: the events count once a round trip after
// them comes back. One that misses the bound counts as lost for the rest of
// the run: what follows (the releases) is still sent, without waiting, and
// stays in the record for the next run.
bool FakeInputDevice::deliver() {
  if (lost_) {
    wl_display_flush(display_);
    return false;
  }
  lost_ = !desktop::roundtrip_within(display_, kRoundtripTimeoutMs);
  return !lost_;
}

void FakeInputDevice::send(const HeldCode& held, bool pressed) {
  if (held.button) {
    org_kde_kwin_fake_input_button(
        globals_->fake_input, held.code,
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  } else {
    org_kde_kwin_fake_input_keyboard_key(
        globals_->fake_input, held.code,
        pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  }
}

bool FakeInputDevice::press(const std::vector<HeldCode>& codes) {
  record_->add(codes);
  for (const HeldCode& held : codes) send(held, true);
  return deliver();
}

bool FakeInputDevice::release(const std::vector<HeldCode>& codes) {
  for (const HeldCode& held : codes) send(held, false);
  if (!deliver()) return false;
  record_->remove(codes);
  return true;
}

bool FakeInputDevice::can_type(Keysym keysym) {
  const KwinKeymap* session_keymap = keymap();
  return session_keymap != nullptr && session_keymap->stroke_for(keysym).has_value();
}

bool FakeInputDevice::move_pointer(int x, int y) {
  pointer_ = {x, y};
  send_motion(x, y);
  return deliver();
}

void FakeInputDevice::send_motion(int x, int y) {
  org_kde_kwin_fake_input_pointer_motion_absolute(globals_->fake_input, wl_fixed_from_int(x),
                                                  wl_fixed_from_int(y));
}

// GTK 4 drops the first wheel event a window gets, and with it every one
// that reached it at once: it merges the scroll events it finds queued
// together. A real mouse loses only one notch of its first turn; our whole
// turn arrives at once. So a turn starts with a step too small to scroll
// anything, which that window may drop, kept apart from the notches by a
// pointer motion (one pixel over and back: KWin sends none for a move to
// where the pointer is). The fake input protocol carries neither the
// wheel's axis source nor its discrete steps, which a real mouse sends.
void FakeInputDevice::send_wheel_primer(double step) {
  if (!pointer_) return;
  org_kde_kwin_fake_input_axis(globals_->fake_input, WL_POINTER_AXIS_VERTICAL_SCROLL,
                               step > 0 ? kSmallestAxisValue : -kSmallestAxisValue);
  send_motion(pointer_->first + 1, pointer_->second);
  send_motion(pointer_->first, pointer_->second);
}

bool FakeInputDevice::button_down(PointerButton button) {
  return press({{.code = evdev_button(button), .button = true}});
}

bool FakeInputDevice::button_up(PointerButton button) {
  return release({{.code = evdev_button(button), .button = true}});
}

bool FakeInputDevice::turn_wheel(int clicks) {
  const double step = clicks > 0 ? -kWheelNotchValue : kWheelNotchValue;  // positive is down
  send_wheel_primer(step);
  for (int i = 0; i != clicks; i += (clicks > 0 ? 1 : -1)) {
    org_kde_kwin_fake_input_axis(globals_->fake_input, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                 wl_fixed_from_double(step));
  }
  wheel_turned_ = true;
  return deliver();
}

// A key event exists only once the keymap has been read (can_type). A key
// on a level of its own gets the level's modifiers, unless the chord holds
// them already; they go up with it.
bool FakeInputDevice::keys_down(const std::vector<Keysym>& modifiers, Keysym key) {
  const std::optional<KeyStroke> stroke = keymap_ ? keymap_->stroke_for(key) : std::nullopt;
  if (!stroke) return false;
  std::vector<HeldCode> codes;
  for (Keysym modifier : modifiers) {
    if (auto modifier_code = keymap_->evdev_code_for(modifier)) codes.push_back({*modifier_code});
  }
  std::vector<std::uint32_t>& added = level_modifiers_[key];
  for (std::uint32_t level_code : stroke->modifiers) {
    const HeldCode held{level_code};
    if (std::find(codes.begin(), codes.end(), held) != codes.end()) continue;
    codes.push_back(held);
    added.push_back(level_code);
  }
  codes.push_back({stroke->code});
  return press(codes);
}

bool FakeInputDevice::keys_up(const std::vector<Keysym>& keys) {
  if (!keymap_) return false;
  std::vector<HeldCode> codes;
  for (Keysym key : keys) {
    const std::optional<KeyStroke> stroke = keymap_->stroke_for(key);
    if (stroke) codes.push_back({stroke->code});
    const auto added = level_modifiers_.find(key);
    if (added == level_modifiers_.end()) continue;
    for (auto code = added->second.rbegin(); code != added->second.rend(); ++code) {
      codes.push_back({*code});
    }
    level_modifiers_.erase(added);
  }
  return release(codes);
}

std::unique_ptr<InputDevice> open_kwin_fake_input() {
  FakeInputOpen outcome = FakeInputOpen::no_compositor;
  std::unique_ptr<FakeInputDevice> device = FakeInputDevice::open(&outcome);
  if (outcome == FakeInputOpen::refused) {
    // The one case the user can fix, and not from the command line.
    const std::string program = running_program();
    const std::string folder = expected_applications_dir(
        program, TAPDECK_INSTALL_BINDIR, TAPDECK_INSTALL_DATADIR, TAPDECK_APPLICATIONS_DIR);
    std::fputs(refusal_message(program, folder).c_str(), stderr);
  }
  return device;
}

}  // namespace tapdeck
