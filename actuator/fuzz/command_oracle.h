#pragma once

// What tapdeck's README says a command line does, written apart from the
// program so that the two can be compared: the fuzz target's oracle.

#include <optional>
#include <string>
#include <vector>

namespace tapdeck::fuzz {

// A numeric operand as the README reads it (strtod in the C locale, consumed
// whole, no range error). `settled` is false where the README leaves the
// answer to the C library (values in the subnormal range, or at the edge of
// the largest double); then either answer is right.
struct NumberVerdict {
  bool valid = false;
  bool settled = true;
  double value = 0;
};
NumberVerdict judge_number(const std::string& text);

// The outcome a command line must have when every event is delivered.
struct Expected {
  int status = 2;
  std::string error;    // standard error for status 2, and for status 1 of a text refused
  std::string action;   // the "action" member of the line for status 0
  bool settled = true;  // false: status 0 and status 2 with `error` are both right
  // For the click and coordinate-path lines: the x member as printed.
  std::optional<std::string> x_member;
};
// `refused` is the one character the desktop cannot type (0: none).
Expected expect_command(const std::vector<std::string>& operands, char32_t refused = 0);

// True when the shortcut text is valid by the README's rules.
bool is_valid_shortcut(const std::string& keys);

// The key names of the README's key list.
const std::vector<std::string>& key_names();

}  // namespace tapdeck::fuzz
