/*
 * Types a UTF-8 text as key events, one down and one up per code point, then reports the keyboard
 * focus. The text is decoded, measured and offered to the desktop as a whole before the first
 * event is created, so a rejected text or a refused character leaves nothing typed. Only then does
 * run_type start the watch, post the events, wait for their effects and write the line. A failure
 * while posting returns 1 without that line, and characters already posted stay typed.
 */
#include "text_typing.h"

#include <cstdio>
#include <cstring>

#include "keyboard.h"
#include "owned_ref.h"
#include "reports.h"
#include "unicode_text.h"

namespace tapdeck {
namespace {

// The key code that macOS's typing events carry; the Unicode string decides what is typed.
constexpr std::uint16_t kTypingKeyCode = 0;

std::u16string utf16_of(char32_t code_point) {
  if (code_point < 0x10000) return std::u16string(1, static_cast<char16_t>(code_point));
  // U+1F600 gives offset 0xF600: the upper ten bits, 0x3D, make 0xD83D and the lower ten, 0x200,
  // make 0xDE00.
  const char32_t offset = code_point - 0x10000;
  return {static_cast<char16_t>(0xD800 + (offset >> 10)),
          static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

// Undoes utf16_of for the error message. Two units are taken to be a valid surrogate pair without
// a check, which holds for the output of read_typed_characters.
char32_t code_point_of(const std::u16string& character) {
  if (character.size() == 2) {
    return 0x10000 + ((static_cast<char32_t>(character[0]) - 0xD800) << 10) +
           (static_cast<char32_t>(character[1]) - 0xDC00);
  }
  return character.empty() ? 0 : character[0];
}

// Names the character by position and code point: the text itself may be a secret.
int refuse_character(ActuatorPlatform& platform, const std::vector<std::u16string>& characters,
                     std::size_t index) {
  char message[128];
  std::snprintf(message, sizeof message,
                "cannot type character %zu (U+%04X) on this desktop; nothing was typed\n",
                index + 1, static_cast<unsigned>(code_point_of(characters[index])));
  platform.write_error(message);
  return 1;
}

// Both events exist before either is posted, so a failed creation leaves no key down.
bool type_character(ActuatorPlatform& platform, const std::u16string& character) {
  ActuatorEvents& events = platform.events();
  OwnedEvent down(events, events.create_keyboard_event(kTypingKeyCode, true));
  if (!down) return false;
  OwnedEvent up(events, events.create_keyboard_event(kTypingKeyCode, false));
  if (!up) return false;
  events.set_unicode_string(down.get(), character);
  events.set_unicode_string(up.get(), character);
  if (!events.post_event(down.get())) return false;
  platform.sleep_microseconds(kPauseTypedKeyDownUpUs);
  return events.post_event(up.get());
}

bool type_characters(ActuatorPlatform& platform, const std::vector<std::u16string>& characters) {
  for (std::size_t i = 0; i != characters.size(); ++i) {
    // The gap falls only between characters, so three characters sleep five times, 40000
    // microseconds in all.
    if (i != 0) platform.sleep_microseconds(kPauseBetweenTypedKeysUs);
    if (!type_character(platform, characters[i])) return false;
  }
  return platform.events().confirm_delivery();
}

int reject_text(ActuatorPlatform& platform, const char* message) {
  platform.write_error(message);
  return 2;
}

}  // namespace

std::optional<std::vector<std::u16string>> read_typed_characters(std::string_view utf8) {
  const std::optional<std::u32string> code_points = read_utf8(utf8);
  if (!code_points) return std::nullopt;
  std::vector<std::u16string> characters;
  characters.reserve(code_points->size());
  for (const char32_t code_point : *code_points) characters.push_back(utf16_of(code_point));
  return characters;
}

int run_type(ActuatorPlatform& platform, const char* text) {
  // A null pointer must not reach std::string_view, so it is read as an empty text and rejected
  // below.
  const std::optional<std::vector<std::u16string>> characters =
      read_typed_characters(text != nullptr ? text : "");
  if (!characters) return reject_text(platform, "invalid text: not UTF-8\n");
  if (characters->empty()) return reject_text(platform, "invalid text: empty\n");
  if (characters->size() > kMaxTypedCharacters) {
    return reject_text(platform, "invalid text: longer than 1000 characters\n");
  }
  // The result is the index of a refused character; the size or more means that all were accepted.
  const std::size_t refused = platform.events().prepare_unicode_strings(*characters);
  if (refused < characters->size()) return refuse_character(platform, *characters, refused);
  AccessibilityService& ax = platform.accessibility();
  OwnedElement system_wide(ax, ax.create_system_wide_element());
  // Watching has to begin before the first key, or early effects could be missed. Without a
  // system-wide element the typing still goes on, just without the watch and the wait.
  if (system_wide) ax.watch_input_effects(system_wide.get());
  if (!type_characters(platform, *characters)) return 1;
  platform.sleep_microseconds(kPauseBeforeFocusReportUs);
  if (system_wide) ax.wait_for_input_effects(system_wide.get());
  std::string line;
  write_keyboard_line(ax, system_wide.get(), "type", "type", line);
  platform.write_output(line);
  return 0;
}

}  // namespace tapdeck
