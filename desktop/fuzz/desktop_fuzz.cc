// Fuzzes the readers of what the desktops answer: sway's window tree, our
// GNOME Shell extension's window list, KWin's plasma window events and
// stacking order. Each case is judged against the readers' rules written
// apart from them, and under the sanitizers the build turns on.
//
//   desktop_fuzz [--seed N] [--cases N] [--seconds S]
//
// A fixed seed and 5000 cases by default; with --seconds, cases until that
// much time has passed or --cases were run, whichever comes first (the
// suite's run is bounded both ways: the sanitizers slow it tenfold). Prints
// the seed and case of the first failures and exits 1 if there was one.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/answer_checks.h"

namespace {

struct Options {
  unsigned long long seed = 20261217;
  long long cases = -1;  // 5000, or no limit with --seconds
  double seconds = 0;
};

bool read_options(int argc, char** argv, Options* options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seed") == 0) {
      options->seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--cases") == 0) {
      options->cases = std::strtoll(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      options->seconds = std::strtod(argv[i + 1], nullptr);
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

bool more(const Options& options, long long index, std::chrono::steady_clock::time_point start) {
  if (options.cases >= 0 && index >= options.cases) return false;
  if (options.seconds <= 0) return options.cases >= 0 || index < 5000;
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return spent.count() < options.seconds;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace desktop::fuzz;
  Options options;
  if (!read_options(argc, argv, &options)) {
    std::fprintf(stderr, "usage: desktop_fuzz [--seed N] [--cases N] [--seconds S]\n");
    return 2;
  }
  Random random(options.seed);
  const auto start = std::chrono::steady_clock::now();
  long long index = 0, failures = 0;
  for (; more(options, index, start) && failures < 10; ++index) {
    for (auto check : {check_sway_tree, check_shell_windows, check_plasma_windows}) {
      const std::string problem = check(random);
      if (problem.empty()) continue;
      std::printf("seed %llu case %lld: %s\n", options.seed, index, problem.c_str());
      ++failures;
    }
  }
  std::printf("desktop_fuzz: seed %llu, %lld cases of each reader, %lld failed\n", options.seed,
              index, failures);
  return failures == 0 ? 0 : 1;
}
