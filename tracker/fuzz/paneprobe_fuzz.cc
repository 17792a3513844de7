// Fuzzes paneprobe's command line: argument vectors built from the forms a number
// can take (white space, signs, zeros, digits around the range's ends, trailing
// characters) are run through the program on the sim, with the README's rule as the
// oracle: after white space and an optional '+', decimal digits only, value 1 to
// 4294967295. See fuzz_options.h for the command line.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_options.h"
#include "paneprobe.h"
#include "sim/sim_tracker_platform.h"

namespace paneprobe {
namespace {

using Random = std::mt19937_64;

// Expected for each accepted id, because check_arguments gives the sim no window to find. The
// comparison is byte for byte, down to the decimals and the final newline.
const char kNotFoundLine[] =
    "{\"found\":false,\"visible\":false,\"x\":0.00,\"y\":0.00,\"width\":0.00,\"height\":0.00}\n";

// The list must not be empty, since its size is the divisor. Repeating an entry makes it likelier.
std::string pick(Random& random, const std::vector<std::string>& choices) {
  return choices[random() % choices.size()];
}

std::string random_digits(Random& random) {
  // Besides the ends of the valid range, these sit where narrower arithmetic wraps:
  // 18446744069414584321 is 2^64 - 2^32 + 1, whose low 32 bits are 1, so a reader that cut it down
  // would take it for window 1.
  static const std::vector<std::string> near_edges = {"0",
                                                      "1",
                                                      "4294967295",
                                                      "4294967296",
                                                      "4294967294",
                                                      "18446744073709551615",
                                                      "18446744073709551616",
                                                      "18446744069414584321",
                                                      "99999999999999999999999"};
  std::string digits = random() % 2 ? pick(random, near_edges) : "";
  // Adds 0 to 11 digits, so an edge value stays as it is in one case of twelve, and a start from
  // nothing can stay empty.
  for (int n = static_cast<int>(random() % 12); n > 0; --n) digits += char('0' + random() % 10);
  // Up to 29 leading zeros leave the value alone, so a long text may still be a valid id.
  if (random() % 4 == 0) digits.insert(0, std::string(random() % 30, '0'));
  return digits;
}

std::string random_number_form(Random& random) {
  // The last two entries lie outside the white space that the rule skips, so they make the
  // argument invalid.
  static const std::vector<std::string> spaces = {"",       "",   " ",        "\t",  "\n",
                                                  "\v\f\r", "  ", "\xC2\xA0", "\x1c"};
  static const std::vector<std::string> signs = {"", "", "", "+", "-", "++", "+-", "-+", " +"};
  static const std::vector<std::string> tails = {
      "", "", "", "", " ", "x", "0x", ".", "e1", "\xE3\x80\x80", "-"};
  return pick(random, spaces) + pick(random, signs) + random_digits(random) + pick(random, tails);
}

// The README's rule, written apart from the program's reader.
std::optional<std::uint32_t> expected_window_id(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  if (i == text.size()) return std::nullopt;
  std::uint64_t value = 0;
  // The limit is tested after each digit, so value never passes 4294967295 * 10 + 9 and can't
  // wrap, however long the text is. A second sign or any trailing character fails the digit test.
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > 4294967295u) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string describe(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    text += " [";
    // Unsigned, so that a byte such as 0xC2 prints as two hex digits; as a negative char it would
    // be widened and overrun the four characters meant for it.
    for (unsigned char c : argument) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, c < 0x20 || c >= 0x7f ? "\\x%02x" : "%c", c);
      text += escaped;
    }
    text += "]";
  }
  return text;
}

// Runs one argument vector; a message when the program disagrees with the rule.
std::optional<std::string> check_arguments(const std::vector<std::string>& arguments) {
  // The pointers borrow from arguments, which must stay unchanged until the run is over.
  std::vector<const char*> argv = {"paneprobe"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  SimTrackerPlatform platform;
  platform.stop_after_polls(1);
  int status = run_paneprobe(static_cast<int>(argv.size()), argv.data(), platform);
  std::optional<std::uint32_t> id;
  std::string error;
  // The count is judged before the content: two arguments give the usage error even when both are
  // malformed.
  if (arguments.size() != 1) {
    error = "usage: paneprobe <window-id>\n";
  } else if (!(id = expected_window_id(arguments[0]))) {
    error = "invalid window id\n";
  }
  bool accepted = error.empty();
  // The order matters: the query count is checked before queries()[0] is read, and id holds a
  // value only when the arguments were accepted.
  bool agrees = status == (accepted ? 0 : 2) && platform.error() == error &&
                platform.output() == (accepted ? kNotFoundLine : "") &&
                platform.queries().size() == (accepted ? 1u : 0u) &&
                (!accepted || platform.queries()[0].window_id == *id);
  if (agrees) return std::nullopt;
  return "status " + std::to_string(status) + ", error \"" + platform.error() + "\" for" +
         describe(arguments);
}

std::vector<std::string> random_arguments(Random& random) {
  // Nine vectors in ten have exactly one argument, since only those reach the number rule.
  int count = random() % 10 == 0 ? static_cast<int>(random() % 3) * 2 : 1;  // 0, 2, 4 or 1
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(random_number_form(random));
  return arguments;
}

}  // namespace
}  // namespace paneprobe

// Exits with 0 when all cases agree, 1 at the first disagreement and 2 for a bad command line. One
// generator runs through all cases, so repeating case N means running the same seed from case 0.
int main(int argc, char** argv) {
  paneprobe::FuzzOptions options;
  if (!paneprobe::read_fuzz_options(argc, argv, &options)) {
    std::fprintf(stderr, "usage: paneprobe_fuzz [--seed N] [--cases N] [--seconds S]\n");
    return 2;
  }
  paneprobe::Random random(options.seed);
  paneprobe::FuzzBudget budget(options);
  long index = 0, accepted = 0;
  for (; budget.more(index); ++index) {
    std::vector<std::string> arguments = paneprobe::random_arguments(random);
    if (std::optional<std::string> failure = paneprobe::check_arguments(arguments)) {
      std::fprintf(stderr, "case %ld (seed %llu): %s\n", index,
                   static_cast<unsigned long long>(options.seed), failure->c_str());
      return 1;
    }
    // Counted by the rule, so the summary shows whether the run reached valid ids as well as
    // refusals.
    if (arguments.size() == 1 && paneprobe::expected_window_id(arguments[0])) ++accepted;
  }
  std::printf("paneprobe_fuzz: %ld argument vectors (%ld accepted), seed %llu: no disagreement\n",
              index, accepted, static_cast<unsigned long long>(options.seed));
  return 0;
}
