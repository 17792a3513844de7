/*
 * Makes random tapdeck command lines and judges one run of each against the oracle.
 * random_command_line picks a word, gives it operands of a fitting kind, and now and then spoils
 * their number or asks for faults. check_command_line runs the result on a new simulated desktop
 * and compares status, message and output with what expect_command says. Every choice draws from
 * the generator the caller passes in, so adding or moving a draw changes the lines that a given
 * seed leads to.
 */
#include "fuzz/command_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dispatch.h"
#include "fuzz/command_oracle.h"
#include "fuzz/json_check.h"
#include "sim/sim_actuator_platform.h"

namespace tapdeck::fuzz {
namespace {

using Random = std::mt19937_64;

// Gives 0 to bound - 1. The bound must be at least 1, because 0 - 1 wraps to the largest
// std::size_t.
std::size_t below(Random& random, std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

// The draw is 0 to 99, so 30 holds for 0 to 29, 0 never holds and 100 always does.
bool chance(Random& random, int percent) {
  return static_cast<int>(below(random, 100)) < percent;
}

// Returns a reference into the list, which must not be empty. With a temporary array it is valid
// only to the end of the full expression, so callers turn it into a std::string there.
template <typename List>
const auto& pick(Random& random, const List& list) {
  return list[below(random, std::size(list))];
}

// The length runs from 0 to max_length, both included.
std::string random_from(Random& random, std::string_view alphabet, std::size_t max_length) {
  std::string text;
  for (std::size_t n = below(random, max_length + 1); n > 0; --n) {
    text += alphabet[below(random, alphabet.size())];
  }
  return text;
}

std::string random_case(Random& random, std::string text) {
  for (char& c : text) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    if (chance(random, 50)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// Mixes numbers that must be accepted with near misses, so that both answers of the number reader
// are met: "5." is complete, while "1e" lacks the digits of its exponent and "12 " has a trailing
// blank.
std::string random_number(Random& random) {
  static const std::array<const char*, 18> fixed = {
      "",     " ",     "+",      "-",  "0x", "1e", "1e999", "-1e400", "1e-400",
      "nan(", "0x1p4", "0x.8p1", "-0", ".5", "5.", "12 ",   "\t12",   "nan(x_1)"};
  switch (below(random, 7)) {
    case 0:
      return pick(random, fixed);
    case 1:
      // The remainder is made signed before the subtraction; unsigned, anything below 100000 would
      // wrap. The range is -100000 to 100000.
      return std::to_string(static_cast<long long>(random() % 200001) - 100000);
    case 2: {
      // The longest text is a sign, four digits, a point and four decimals, far below 64 bytes.
      char text[64];
      std::snprintf(text, sizeof text, "%s%.*f", chance(random, 30) ? "-" : "",
                    static_cast<int>(below(random, 5)),
                    std::uniform_real_distribution<double>(0, 5000)(random));
      return text;
    }
    case 3:
      // The extremes, 999e299 and 1e-299, still fit a double, so this branch tests the exponent
      // syntax and not the range.
      return std::to_string(below(random, 1000)) + pick(random, std::array{"e", "E"}) +
             pick(random, std::array{"", "+", "-"}) + std::to_string(below(random, 300));
    case 4:
      return random_case(random, pick(random, std::array{"inf", "infinity", "nan", "-inf"}));
    case 5:
      return random_from(random, " \t+-0123456789.eExXpPabcdfinty()_", 8);
    default:
      return pick(random, std::array{" ", "\n", "  "}) + std::to_string(below(random, 999));
  }
}

std::string random_key(Random& random) {
  switch (below(random, 4)) {
    case 0:
    case 1:
      return pick(random, key_names());
    case 2:
      return random_case(random, pick(random, key_names()));
    default:
      // Near misses: F0 and F21 lie just outside F1 to F20, and the others are not names in
      // key_names() either.
      return pick(random, std::array{"F21", "F0", "", "META", "enter", "A ", "KP_1", "+"});
  }
}

std::string random_piece(Random& random) {
  static const std::array<const char*, 6> modifiers = {"META",  "CTRL", "ALT",
                                                       "SHIFT", "Ctrl", "cmd"};
  return chance(random, 50) ? pick(random, modifiers) : random_key(random);
}

std::string random_shortcut(Random& random) {
  std::string keys = chance(random, 20) ? "+" : "";
  for (std::size_t n = below(random, 4) + 1; n > 0; --n) {
    keys += random_piece(random);
    // At least one '+' stands between two pieces, and up to two may follow the last. The extra
    // ones make empty pieces, which is_valid_shortcut skips.
    keys += std::string(below(random, 3) + (n > 1 ? 1 : 0), '+');
  }
  // Around the 127-byte limit: runs of '+' keep a shortcut valid.
  const std::size_t length = 125 + below(random, 6);
  // The length aimed at is 125 to 130, on both sides of the limit. The size comparison keeps the
  // unsigned subtraction from wrapping when the keys are already longer.
  if (chance(random, 10) && keys.size() < length) keys.insert(0, length - keys.size(), '+');
  return keys;
}

// "Send" is the label of a button in build_desktop; others match nothing there. A target that is
// not found must still end with status 0 and a line, as check_command_line accepts status 1 here
// only with a fault.
std::string random_target(Random& random) {
  static const std::array<const char*, 8> targets = {
      "Send", "OK", "search box", "", "输入框", "send", "Tab \"quoted\"\t", "\xff\xfe"};
  return chance(random, 60) ? pick(random, targets) : random_text(random);
}

// Texts to type: well-formed ones of every script (the refused emoji among them), malformed
// ones, the empty one, and ones around the 1000-character limit.
std::string random_typed_text(Random& random) {
  static const std::array<const char*, 10> pieces = {
      "a", "Grüße", "你好", "😀", " — ", "\n", "\t", "e\u0301", "\xed\xa0\x80", "\xc3"};
  switch (below(random, 6)) {
    case 0:
      return random_text(random);
    case 1:
      return "";
    case 2:
      // Gives 999 to 1001 characters, or one more with the three-byte ending. 999 and the ending
      // are 1000 characters but 1002 bytes, which shows whether the limit counts characters or
      // bytes.
      return std::string(999 + below(random, 3), 'x') + (chance(random, 50) ? "你" : "");
    default: {
      std::string text;
      for (std::size_t n = below(random, 6) + 1; n > 0; --n) text += pick(random, pieces);
      return text;
    }
  }
}

std::string random_word(Random& random) {
  // "CLICK", "click ", "smart-press" and the empty word are not commands, so the usage message is
  // the expected answer to them.
  static const std::array<const char*, 18> words = {
      "paste",      "shortcut",         "key",         "click",
      "scroll",     "elements",         "smart-click", "smart-double-click",
      "smart-move", "smart-locate",     "CLICK",       "smart-press",
      "",           "click ",           "type",        "right-click",
      "drag",       "smart-right-click"};
  return pick(random, words);
}

std::string random_operand(Random& random, const std::string& word, std::size_t index) {
  if (word == "key") return random_key(random);
  if (word == "shortcut") return random_shortcut(random);
  if (word == "type") return random_typed_text(random);
  // The index counts from 1 after the word, so 3 is the target that follows x and y.
  if (word.starts_with("smart") && index == 3) return random_target(random);
  return chance(random, 95) ? random_number(random) : random_text(random);
}

// Counts the operands after the word, one less than kWords in the oracle. The last return serves
// scroll and the smart commands, and also the unknown words.
std::size_t operand_count(const std::string& word) {
  if (word == "paste") return 0;
  if (word == "key" || word == "shortcut" || word == "type") return 1;
  if (word == "click" || word == "elements" || word == "right-click") return 2;
  if (word == "drag") return 4;
  return 3;
}

// A window with a few labelled elements, some labels needing escapes.
void build_desktop(SimDesktop& desk) {
  const int app = desk.add_application("Mail");
  const int window = desk.add_window(app, "Inbox", Rect{{0, 0}, {600, 400}});
  desk.add(window, "AXButton", "Send", Rect{{10, 5}, {60, 30}});
  desk.add(window, "AXButton", "OK \"now\"\n", Rect{{80, 5}, {40, 30}});
  const int field = desk.add(window, "AXTextField", "", Rect{{100, 100}, {200, 24}});
  desk.set_text(field, "AXPlaceholderValue", "Search\x01");
  desk.focus(app, window, field);
}

// The oracle reads numbers through long double, which may round the last
// bit of a huge value differently from strtod.
bool same_number(const std::string& written, const std::string& expected) {
  if (written == "null" || expected == "null") return written == expected;
  const double a = std::strtod(written.c_str(), nullptr);
  const double b = std::strtod(expected.c_str(), nullptr);
  // 0.005 is half of the last printed decimal. For huge values the relative part takes over: at
  // 1e300 it allows about 1e285.
  return std::fabs(a - b) <= std::max(0.005, std::fabs(b) * 1e-15);
}

std::string check_line_members(const std::string& output, const Expected& expected) {
  // The empty test comes first because back() on an empty string is undefined. The first newline
  // must also be the last character, which rules out a second line.
  if (output.empty() || output.back() != '\n' || output.find('\n') != output.size() - 1) {
    return "not exactly one line";
  }
  const auto members = read_json_object(std::string_view(output).substr(0, output.size() - 1));
  if (!members) return "not one JSON object";
  const auto action = members->find("action");
  // Members hold raw JSON text, so the leading quote tells a string from a number or null before
  // it is decoded.
  if (action == members->end() || *action->second.c_str() != '"' ||
      decode_json_string(action->second) != expected.action) {
    return "wrong action";
  }
  // The oracle gives an x for click, right-click, drag and scroll only; for elements and the smart
  // commands the check ends with the action.
  if (expected.x_member && !same_number(members->at("x"), *expected.x_member)) return "wrong x";
  return "";
}

}  // namespace

CommandLine random_command_line(Random& random) {
  CommandLine line;
  const std::string word = random_word(random);
  line.operands.push_back(word);
  std::size_t count = operand_count(word);
  // Draws 0 to 5 operands whatever the word needs. With the word that makes up to six, one past
  // the most that the oracle admits.
  if (chance(random, 15)) count = below(random, 6);
  for (std::size_t i = 1; i <= count; ++i) {
    // An argument is a C string: it ends at its first zero byte.
    const std::string operand = random_operand(random, word, i);
    line.operands.push_back(operand.substr(0, operand.find('\0')));
  }
  if (chance(random, 5)) line.operands.clear();
  // Both fault positions start at 1, since 0 means no fault.
  if (chance(random, 15)) line.fail_creation_at = static_cast<int>(below(random, 5)) + 1;
  if (chance(random, 15)) line.fail_posts_from = static_cast<int>(below(random, 6)) + 1;
  // The same emoji is among the pieces of random_typed_text, so some type commands meet a
  // character the desktop refuses.
  if (chance(random, 30)) line.untypable = U'\U0001F600';
  return line;
}

std::string random_text(Random& random) {
  static const std::array<const char*, 11> pieces = {
      "\"", "\\", "/", "\n", "\x7f", "é", "搜索", "😀", "\xef\xbf\xbf", "\xed\xa0\x80", "\xc0\xaf"};
  std::string text;
  for (std::size_t n = below(random, 12); n > 0; --n) {
    if (chance(random, 40)) {
      text += pick(random, pieces);
    } else {
      // Any byte may come out, zero included, which is why random_command_line cuts its operands.
      text += static_cast<char>(below(random, 256));
    }
  }
  return text;
}

std::string check_command_line(const CommandLine& line) {
  SimActuatorPlatform sim;
  build_desktop(sim.desktop());
  sim.sim_events.fail_creation_at = line.fail_creation_at;
  sim.sim_events.fail_posts_from = line.fail_posts_from;
  if (line.untypable != 0) sim.sim_events.untypable = {line.untypable};
  // The pointers borrow from line.operands, which outlives the run. The closing null follows the C
  // convention for argv and is added after argc is taken, so it is not counted.
  std::vector<const char*> argv = {"tapdeck"};
  for (const std::string& operand : line.operands) argv.push_back(operand.c_str());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  const int status = run_tapdeck(argc, argv.data(), sim);

  const Expected expected = expect_command(line.operands, line.untypable);
  const bool faults = line.fail_creation_at != 0 || line.fail_posts_from != 0;
  // Checked before the status, so that a rejected or failed run must also have balanced its
  // references.
  if (sim.live_references() != 0 || sim.reference_errors() != 0) return "references mishandled";
  if (status == 2) {
    // An unsettled number may be refused or accepted. If it is refused, the message must still be
    // the one the oracle filled in, and nothing may have been written or posted.
    if (expected.status == 2 || !expected.settled) {
      if (sim.error != expected.error) return "wrong message: " + sim.error;
      if (!sim.output.empty() || !sim.sim_events.posted.empty()) return "rejected, yet acted";
      return "";
    }
    return "rejected a valid command line: " + sim.error;
  }
  if (expected.status == 2 && expected.settled) return "accepted an invalid command line";
  if (expected.status == 1) {
    // A text the desktop cannot type: nothing typed, the message names no text.
    if (status != 1 || sim.error != expected.error) return "wrong refusal: " + sim.error;
    return sim.output.empty() && sim.sim_events.posted.empty() ? "" : "refused, yet acted";
  }
  if (!sim.error.empty()) return "wrote to standard error: " + sim.error;
  if (status == 1) {
    // Status 1 needs an injected fault as its excuse. The reverse does not hold: a run with a
    // fault may succeed, because it can end before the fault's position is reached.
    if (!faults) return "failed without a fault";
    return sim.output.empty() ? "" : "failed, yet wrote a line";
  }
  if (status != 0) return "exit status " + std::to_string(status);
  return check_line_members(sim.output, expected);
}

std::string describe(const CommandLine& line) {
  std::string text = "tapdeck";
  for (const std::string& operand : line.operands) {
    text += " \"";
    for (const unsigned char c : operand) {
      // Room for the longest form, a backslash, an x and two hex digits, with its terminator.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, c < 0x20 || c >= 0x7f || c == '"' ? "\\x%02x" : "%c",
                    c);
      text += escaped;
    }
    text += '"';
  }
  return text + " (fail creation " + std::to_string(line.fail_creation_at) + ", posts from " +
         std::to_string(line.fail_posts_from) + ", untypable U+" +
         std::to_string(static_cast<unsigned>(line.untypable)) + ")";
}

}  // namespace tapdeck::fuzz
