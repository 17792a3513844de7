// tapdeck's fuzz target: random command lines built from the command table,
// the number forms, the key names and the shortcut rules, run on the sim
// platform (with events that sometimes cannot be created or delivered) and
// judged against the README's rules; and random bytes through the JSON
// string writer, whole or cut to a few characters. Deterministic for a seed.
//
//   tapdeck_fuzz [--seed N] [--runs N] [--seconds S]
//
// stops after N runs or S seconds, whichever comes first; prints the seed and
// the failing command line of every failure and exits 1 if there was one.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fuzz/command_lines.h"
#include "fuzz/command_oracle.h"
#include "fuzz/json_check.h"
#include "json_text.h"

namespace tapdeck::fuzz {
namespace {

struct Options {
  unsigned long long seed = 13;
  long long runs = 20000;
  double seconds = 5;
};

Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seed") == 0) options.seed = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0) options.runs = std::strtoll(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--seconds") == 0) options.seconds = std::strtod(argv[i + 1], nullptr);
  }
  return options;
}

// The first `count` characters of well-formed UTF-8, counted apart from the writer's way.
std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (; end < text.size() && count > 0; --count) {
    const unsigned char lead = static_cast<unsigned char>(text[end]);
    end += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  }
  return text.substr(0, end);
}

// The README's promise for one text: well-formed UTF-8 comes back whole up to
// its first zero byte, cut to its first `max_characters` characters; anything
// else is written as "".
std::string check_json_string(const std::string& text, std::size_t max_characters) {
  std::string out;
  write_json_string(out, &text, max_characters);
  const std::optional<std::string> decoded = decode_json_string(out);
  if (!decoded) return "not one JSON string: " + out;
  const std::string prefix = text.substr(0, text.find('\0'));
  const bool whole_valid = is_well_formed_utf8(text);
  if (whole_valid && *decoded != first_characters(prefix, max_characters)) {
    return "text changed: " + out;
  }
  // Bytes past the zero may or may not be judged; the text before it decides otherwise.
  if (!whole_valid && !decoded->empty() &&
      !(is_well_formed_utf8(prefix) && *decoded == first_characters(prefix, max_characters))) {
    return "malformed UTF-8 not written as \"\": " + out;
  }
  return "";
}

// Most texts whole, the others cut somewhere in their first few characters.
std::size_t random_cap(std::mt19937_64& random) {
  return random() % 2 == 0 ? static_cast<std::size_t>(-1) : random() % 12;
}

}  // namespace
}  // namespace tapdeck::fuzz

int main(int argc, char** argv) {
  using namespace tapdeck::fuzz;
  const Options options = read_options(argc, argv);
  std::mt19937_64 random(options.seed);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
  long long run = 0, failures = 0;
  for (; run < options.runs && std::chrono::steady_clock::now() < deadline; ++run) {
    const CommandLine line = random_command_line(random);
    std::string problem = check_command_line(line);
    if (!problem.empty()) {
      std::printf("seed %llu run %lld: %s\n  %s\n", options.seed, run, problem.c_str(),
                  describe(line).c_str());
    } else {
      problem = check_json_string(random_text(random), random_cap(random));
      if (!problem.empty())
        std::printf("seed %llu run %lld: %s\n", options.seed, run, problem.c_str());
    }
    if (problem.empty()) continue;
    ++failures;
    if (failures >= 20) break;
  }
  std::printf("tapdeck_fuzz: seed %llu, %lld command lines and texts, %lld failed\n", options.seed,
              run, failures);
  return failures == 0 ? 0 : 1;
}
