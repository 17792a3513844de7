/*
 * Works out, apart from the program, what a tapdeck command line has to give: exit status,
 * message, action name and, for some commands, the x written. expect_command checks the word and
 * the number of operands before it calls a helper, so the helpers index operands without checks of
 * their own. Status 0 stands for success, 1 for a character the desktop refuses and 2 for a
 * rejected line. Numbers go through judge_number, first by form and then by range; one too close
 * to a double's limits leaves the result unsettled, and the caller then accepts either answer.
 */
#include "fuzz/command_oracle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "fuzz/json_check.h"

namespace tapdeck::fuzz {
namespace {

// Compared for equality with what the program writes, so a changed command or a moved space has to
// be changed here too.
const std::string kUsage =
    "usage: tapdeck smart-click <x> <y> <target> | smart-double-click <x> <y> <target> | "
    "smart-move <x> <y> <target> | smart-locate <x> <y> <target> | elements <x> <y> | "
    "smart-right-click <x> <y> <target> | click <x> <y> | right-click <x> <y> | "
    "drag <x1> <y1> <x2> <y2> | scroll <x> <y> <deltaY> | paste | key <key> | "
    "shortcut <keys> | type <text>\n";

// The forms strtod accepts after its leading white space.
const std::regex& number_form() {
  // The alternatives are decimal, hexadecimal, and infinity or NaN in either case. The whole body
  // must match, so "1e" and "0x" fail although strtod would read a shorter number from their
  // start.
  static const std::regex form(
      R"([+-]?((\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"
      R"(|0[xX]([0-9a-fA-F]+\.?[0-9a-fA-F]*|\.[0-9a-fA-F]+)([pP][+-]?\d+)?)"
      R"(|[iI][nN][fF]([iI][nN][iI][tT][yY])?|[nN][aA][nN](\([0-9A-Za-z_]*\))?))");
  return form;
}

// The magnitude, read in the wider long double, tells a range error apart
// from a value a double holds.
NumberVerdict judge_range(const std::string& body) {
  const long double wide = std::strtold(body.c_str(), nullptr);
  const long double magnitude = std::fabs(wide);
  NumberVerdict verdict{true, true, static_cast<double>(wide)};
  // A spelt-out infinity contains an i and is a value like any other. An infinity that came from
  // too many digits or too large an exponent contains none and goes on to the range test.
  if (std::isnan(wide) || (std::isinf(wide) && body.find_first_of("iI") != std::string::npos)) {
    return verdict;
  }
  // A margin of one part in a million around DBL_MAX stays unsettled. 1e999 lies far beyond it and
  // is invalid.
  if (magnitude > static_cast<long double>(DBL_MAX) * 1.000001L) return NumberVerdict{false};
  // Covers values below the smallest normal double. A magnitude of zero counts only if the text
  // has a nonzero digit: "0.0" is a settled zero, while "1e-9999" has underflowed and is
  // unsettled.
  const bool tiny = magnitude < static_cast<long double>(DBL_MIN) &&
                    (magnitude != 0 || body.find_first_of("123456789") != std::string::npos);
  if (tiny || magnitude > static_cast<long double>(DBL_MAX) * 0.999999L) verdict.settled = false;
  return verdict;
}

std::string format_coordinate(double value) {
  if (!std::isfinite(value)) return "null";
  // The largest double has 309 digits before the point; with sign, point and two decimals it fits
  // in 400.
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

struct Word {
  const char* word;
  std::size_t operands;  // the word included
};

// The counts include the word and so compare directly with operands.size(): drag with its four
// numbers has 5, the most expect_command lets through.
constexpr Word kWords[] = {{"paste", 1},
                           {"shortcut", 2},
                           {"key", 2},
                           {"type", 2},
                           {"click", 3},
                           {"right-click", 3},
                           {"elements", 3},
                           {"scroll", 4},
                           {"drag", 5},
                           {"smart-click", 4},
                           {"smart-double-click", 4},
                           {"smart-right-click", 4},
                           {"smart-move", 4},
                           {"smart-locate", 4}};

// The double and right clicks are spelt with an underscore in the output; the others are what
// follows the prefix, so "smart-locate" gives "locate".
std::string smart_action_name(const std::string& word) {
  if (word == "smart-double-click") return "double_click";
  if (word == "smart-right-click") return "right_click";
  return word.substr(std::string("smart-").size());
}

Expected rejected(const std::string& error) {
  return Expected{2, error, "", true, std::nullopt};
}

Expected expect_pointer(const std::vector<std::string>& operands, const std::string& action) {
  const NumberVerdict x = judge_number(operands[1]);
  const NumberVerdict y = x.valid ? judge_number(operands[2]) : NumberVerdict{};
  if (!x.valid || !y.valid) return rejected("invalid coordinates\n");
  // The message is filled in even for status 0, because an unsettled coordinate may be rejected
  // and must then carry it.
  return Expected{0, "invalid coordinates\n", action, x.settled && y.settled, std::nullopt};
}

Expected expect_drag(const std::vector<std::string>& operands) {
  bool settled = true;
  for (std::size_t i = 1; i <= 4; ++i) {
    const NumberVerdict verdict = judge_number(operands[i]);
    if (!verdict.valid) return rejected("invalid coordinates\n");
    // One unsettled operand unsettles the result, but the loop goes on: a later invalid one still
    // makes the rejection certain.
    settled = settled && verdict.settled;
  }
  Expected expected{0, "invalid coordinates\n", "drag", settled, std::nullopt};
  expected.x_member = format_coordinate(judge_number(operands[1]).value);
  return expected;
}

// The code points of well-formed UTF-8, decoded apart from the program's reader; nothing for
// malformed bytes (overlong forms, surrogates, past U+10FFFF, cut short).
std::optional<std::u32string> code_points_of(const std::string& text) {
  // The check comes first because the loop below trusts each lead byte and reads its continuation
  // bytes without a bounds test.
  if (!is_well_formed_utf8(text)) return std::nullopt;
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9, 0xC3 gives 3, and 3 << 6 joined with 0x29 is U+00E9.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (text[i + k] & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}

Expected expect_type(const std::string& text, char32_t refused) {
  const std::optional<std::u32string> points = code_points_of(text);
  // The order decides the message when several apply: a text that is too long and also holds the
  // refused character is rejected for its length. The limit counts code points, so exactly 1000
  // pass.
  if (!points) return rejected("invalid text: not UTF-8\n");
  if (points->empty()) return rejected("invalid text: empty\n");
  if (points->size() > 1000) return rejected("invalid text: longer than 1000 characters\n");
  const std::size_t at = refused == 0 ? std::u32string::npos : points->find(refused);
  if (at == std::u32string::npos) return Expected{0, "", "type", true, std::nullopt};
  char message[120];
  // The position is counted from 1 in characters, not bytes: a refused character right after "a"
  // is character 2.
  std::snprintf(message, sizeof message,
                "cannot type character %zu (U+%04X) on this desktop; nothing was typed\n", at + 1,
                static_cast<unsigned>(refused));
  return Expected{1, message, "", true, std::nullopt};
}

Expected expect_scroll(const std::vector<std::string>& operands) {
  bool settled = true;
  for (std::size_t i = 1; i <= 3; ++i) {
    // The third operand must not be zero, and an empty one is judged as zero. An unsettled value
    // near zero is let through, since it may or may not be read as zero.
    const NumberVerdict verdict = judge_number(operands[i]);
    // Any rejected operand gives the same answer, whichever is read first.
    if (!verdict.valid || (i == 3 && verdict.settled && verdict.value == 0)) {
      return rejected("invalid scroll arguments\n");
    }
    settled = settled && verdict.settled;
  }
  Expected expected{0, "invalid scroll arguments\n", "scroll", settled, std::nullopt};
  expected.x_member = format_coordinate(judge_number(operands[1]).value);
  return expected;
}

}  // namespace

NumberVerdict judge_number(const std::string& text) {
  // An empty operand counts as zero, whereas one of white space only is rejected below.
  if (text.empty()) return NumberVerdict{true, true, 0};
  // Only leading white space is skipped; a trailing blank stays in the body and fails the match.
  const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string::npos) return NumberVerdict{false};
  const std::string body = text.substr(start);
  if (!std::regex_match(body, number_form())) return NumberVerdict{false};
  return judge_range(body);
}

const std::vector<std::string>& key_names() {
  // Built once on first use and kept to the end of the program, so references to its names stay
  // valid. No name occurs twice, so a count of 1 means that the name is present.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list = {"SPACE", "ENTER", "TAB",    "ESC",     "UP",
                                     "DOWN",  "LEFT",  "RIGHT",  "DELETE",  "BACKSPACE",
                                     "HOME",  "END",   "PAGEUP", "PAGEDOWN"};
    for (char c = 'A'; c <= 'Z'; ++c) list.push_back(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) list.push_back(std::string(1, c));
    for (int f = 1; f <= 20; ++f) list.push_back("F" + std::to_string(f));
    return list;
  }();
  return names;
}

bool is_valid_shortcut(const std::string& keys) {
  if (keys.empty() || keys.size() > 127) return false;
  int key_count = 0;
  bool has_modifier = false;
  std::size_t pos = 0;
  while (pos < keys.size()) {
    // The minimum turns "no further plus" into the end of the text. With npos itself, end + 1
    // would wrap to 0 and the loop would start over.
    const std::size_t end = std::min(keys.find('+', pos), keys.size());
    const std::string piece = keys.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;
    if (piece == "META" || piece == "CTRL" || piece == "ALT" || piece == "SHIFT") {
      has_modifier = true;
    } else if (std::count(key_names().begin(), key_names().end(), piece) == 1) {
      ++key_count;
    } else {
      return false;
    }
  }
  // Exactly one key and at least one modifier: "++META+A+" passes, "META+A+B" has two keys and
  // "META" alone has none. Repeated modifiers do no harm.
  return key_count == 1 && has_modifier;
}

Expected expect_command(const std::vector<std::string>& operands, char32_t refused) {
  if (operands.empty() || operands.size() > 5) return rejected(kUsage);
  const std::string& word = operands[0];
  const auto known = std::find_if(std::begin(kWords), std::end(kWords), [&](const Word& w) {
    return word == w.word && operands.size() == w.operands;
  });
  if (known == std::end(kWords)) return rejected(kUsage);
  if (word == "paste") return Expected{0, "", "paste", true, std::nullopt};
  if (word == "key") {
    const bool valid = std::count(key_names().begin(), key_names().end(), operands[1]) == 1;
    // A bad key, like a bad shortcut below, is rejected with an empty message: the program must
    // exit with 2 and write nothing.
    return valid ? Expected{0, "", "key_press", true, std::nullopt} : rejected("");
  }
  if (word == "shortcut") {
    return is_valid_shortcut(operands[1]) ? Expected{0, "", "shortcut", true, std::nullopt}
                                          : rejected("");
  }
  if (word == "type") return expect_type(operands[1], refused);
  if (word == "drag") return expect_drag(operands);
  if (word == "click" || word == "right-click") {
    Expected expected = expect_pointer(operands, word == "click" ? "click" : "right_click");
    if (expected.status == 0)
      expected.x_member = format_coordinate(judge_number(operands[1]).value);
    return expected;
  }
  if (word == "scroll") return expect_scroll(operands);
  if (word == "elements") return expect_pointer(operands, "elements");
  // Only the smart commands are left here. A new word in kWords needs its own branch above, or
  // smart_action_name would cut six characters from it.
  return expect_pointer(operands, smart_action_name(word));
}

}  // namespace tapdeck::fuzz
