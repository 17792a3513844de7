/*
 * Carries out the paste, key and shortcut commands by posting a key-down and a key-up event and
 * writing one result line. Key names and shortcut texts are resolved first, so a bad one returns 2
 * before an event is created. Key and shortcut then share a path that has the accessibility
 * service watch and wait around the key and reports the focus, while paste posts its pair directly
 * and reports no focus. An event that cannot be created or delivered returns 1 without a result
 * line.
 */
#include "keyboard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "owned_ref.h"
#include "reports.h"

namespace tapdeck {
namespace {

// Exclusive bound: a text of 127 bytes is still parsed, one of 128 is refused.
constexpr std::size_t kShortcutBufferSize = 128;

struct ModifierWord {
  std::string_view word;
  std::uint64_t mask;
};

// A word not listed here is tried as a key name instead, so META+CMD+C is refused when the key
// lookup fails on CMD.
constexpr std::array<ModifierWord, 4> modifier_words = {{
    {"META", kEventFlagCommand},
    {"CTRL", kEventFlagControl},
    {"ALT", kEventFlagAlternate},
    {"SHIFT", kEventFlagShift},
}};

std::optional<std::uint64_t> read_modifier(std::string_view piece) {
  for (const ModifierWord& modifier : modifier_words) {
    if (modifier.word == piece) return modifier.mask;
  }
  return std::nullopt;
}

// The non-empty pieces of `text` between runs of '+'.
std::vector<std::string_view> split_at_plus(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  // For "+META++C" the pieces span 1 to 5 and 7 to 8, so leading and doubled separators vanish.
  // The pieces are views into the caller's text, which must outlive them.
  while (pos < text.size()) {
    const std::size_t start = text.find_first_not_of('+', pos);
    if (start == std::string_view::npos) break;
    // The last piece has no '+' after it; find then returns npos, which min turns into the end of
    // the text.
    const std::size_t end = std::min(text.find('+', start), text.size());
    pieces.push_back(text.substr(start, end - start));
    pos = end;
  }
  return pieces;
}

// Creates both events before posting either, so a failed creation posts nothing. `flags`
// null leaves the events' flags untouched. An event that cannot be delivered fails the pair.
int post_key_pair(ActuatorPlatform& platform, std::uint16_t key_code, const std::uint64_t* flags) {
  ActuatorEvents& events = platform.events();
  OwnedEvent down(events, events.create_keyboard_event(key_code, true));
  if (!down) return 1;
  OwnedEvent up(events, events.create_keyboard_event(key_code, false));
  if (!up) return 1;
  // Absence is a null pointer rather than 0, because a zero would still be written over the flags
  // the events were created with.
  if (flags != nullptr) {
    events.set_event_flags(down.get(), *flags);
    events.set_event_flags(up.get(), *flags);
  }
  if (!events.post_event(down.get())) return 1;
  platform.sleep_microseconds(kPauseKeyDownUpUs);
  // Delivery is confirmed only once the up event has been accepted; a refusal of either gives 1.
  return events.post_event(up.get()) && events.confirm_delivery() ? 0 : 1;
}

void write_keyboard_result_with(ActuatorPlatform& platform, ElementRef system_wide,
                                const char* action, const char* method) {
  std::string line;
  write_keyboard_line(platform.accessibility(), system_wide, action, method, line);
  platform.write_output(line);
}

// The service is asked before the key, so that it can watch the application's answer.
int post_key_and_report(ActuatorPlatform& platform, std::uint16_t key_code,
                        const std::uint64_t* flags, const char* action, const char* method) {
  AccessibilityService& ax = platform.accessibility();
  // One element serves the watch, the wait and the focus report, and is released on return. If it
  // cannot be created, the key is still posted and only the watching and waiting are skipped.
  OwnedElement system_wide(ax, ax.create_system_wide_element());
  if (system_wide) ax.watch_input_effects(system_wide.get());
  if (post_key_pair(platform, key_code, flags) != 0) return 1;
  platform.sleep_microseconds(kPauseBeforeFocusReportUs);
  if (system_wide) ax.wait_for_input_effects(system_wide.get());
  write_keyboard_result_with(platform, system_wide.get(), action, method);
  return 0;
}

}  // namespace

// Accepts the pieces in any order, so C+META equals META+C. Modifier masks are or-ed, which makes
// a repeated modifier harmless, while a second key or an unknown piece rejects the text.
// META+SHIFT+Z gives key code 6 and flags 0x100000 | 0x20000 = 0x120000. The text must not be
// null, as strlen reads it.
std::optional<Shortcut> read_shortcut(const char* text) {
  const std::size_t length = std::strlen(text);
  if (length == 0 || length >= kShortcutBufferSize) return std::nullopt;
  Shortcut shortcut;
  bool has_key = false;
  for (const std::string_view piece : split_at_plus(std::string_view(text, length))) {
    if (const std::optional<std::uint64_t> mask = read_modifier(piece)) {
      shortcut.flags |= *mask;
      continue;
    }
    if (has_key) return std::nullopt;
    const std::optional<std::uint16_t> code = shortcut_key_code(piece);
    if (!code) return std::nullopt;
    shortcut.key_code = *code;
    has_key = true;
  }
  // The flag is tested instead of the key code, since META+A is valid and A has code 0.
  if (!has_key || shortcut.flags == 0) return std::nullopt;
  return shortcut;
}

int run_paste(ActuatorPlatform& platform) {
  // The platform supplies the modifier, Command or Control for example; only the V key is fixed
  // here.
  const std::uint64_t flags = platform.events().paste_flags();
  if (post_key_pair(platform, kKeyCodeV, &flags) != 0) return 1;
  std::string line;
  write_paste_line(line);
  platform.write_output(line);
  return 0;
}

int run_key(ActuatorPlatform& platform, const char* name) {
  const std::optional<std::uint16_t> code = shortcut_key_code(name);
  if (!code) return 2;
  // Null flags leave the events as they were created, unlike a shortcut, which sets its own.
  return post_key_and_report(platform, *code, nullptr, "key_press", "key");
}

int run_shortcut(ActuatorPlatform& platform, const char* keys) {
  const std::optional<Shortcut> shortcut = read_shortcut(keys);
  if (!shortcut) return 2;
  return post_key_and_report(platform, shortcut->key_code, &shortcut->flags, "shortcut",
                             "shortcut");
}

// For callers without a system-wide element at hand: makes one for the length of the report. A
// failed creation is passed on as null, and the focused member is then written as null.
void write_keyboard_result(ActuatorPlatform& platform, const char* action, const char* method) {
  AccessibilityService& ax = platform.accessibility();
  OwnedElement system_wide(ax, ax.create_system_wide_element());
  write_keyboard_result_with(platform, system_wide.get(), action, method);
}

}  // namespace tapdeck
