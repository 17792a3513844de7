#pragma once

// The command line shared by paneprobe's fuzz programs: a fixed seed and a bounded
// number of cases by default (the suite's run), or longer by hand:
//   <program> [--seed N] [--cases N] [--seconds S]
// --seconds runs cases until that much time has passed (and --cases is then ignored).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace paneprobe {

struct FuzzOptions {
  std::uint64_t seed = 20261216;
  long cases = 200000;
  double seconds = 0;
};

inline bool read_fuzz_options(int argc, char** argv, FuzzOptions* options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seed") == 0) {
      options->seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--cases") == 0) {
      options->cases = std::strtol(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      options->seconds = std::strtod(argv[i + 1], nullptr);
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

// Whether case `index` runs, by the count or by the clock.
class FuzzBudget {
 public:
  explicit FuzzBudget(const FuzzOptions& options)
      : options_(options), start_(std::chrono::steady_clock::now()) {}
  bool more(long index) const {
    if (options_.seconds <= 0) return index < options_.cases;
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start_;
    return spent.count() < options_.seconds;
  }

 private:
  FuzzOptions options_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace paneprobe
