#pragma once

// Random tapdeck command lines and the check of one run against the oracle.

#include <random>
#include <string>
#include <vector>

namespace tapdeck::fuzz {

struct CommandLine {
  std::vector<std::string> operands;  // argv without the program name
  int fail_creation_at = 0;           // injected faults of the sim (0: none)
  int fail_posts_from = 0;
  char32_t untypable = 0;  // a character the sim's desktop cannot type (0: none)
};

CommandLine random_command_line(std::mt19937_64& random);
// Random bytes with the ones a JSON writer must treat with care made likely.
std::string random_text(std::mt19937_64& random);

// Runs the line on a fresh sim desktop; "" when the outcome is the one the
// README gives, else what is wrong.
std::string check_command_line(const CommandLine& line);

// The line as C string literals, to repeat a failure by hand.
std::string describe(const CommandLine& line);

}  // namespace tapdeck::fuzz
