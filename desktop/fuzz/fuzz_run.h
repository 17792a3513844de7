#pragma once

// What the desktop layer's fuzz checks share: one random source per run (a
// fixed seed makes a run repeatable) and a few value pickers that favour the
// edges of each range, where the readers' arithmetic breaks.

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace desktop::fuzz {

using Random = std::mt19937_64;

inline bool chance(Random& random, int percent) {
  return static_cast<int>(random() % 100) < percent;
}

template <typename T>
const T& pick(Random& random, const std::vector<T>& choices) {
  return choices[random() % choices.size()];
}

inline std::int32_t random_int32(Random& random) {
  static const std::vector<std::int32_t> edges = {0,
                                                  1,
                                                  -1,
                                                  2,
                                                  25,
                                                  640,
                                                  -48,
                                                  std::numeric_limits<std::int32_t>::max(),
                                                  std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max() - 1,
                                                  std::numeric_limits<std::int32_t>::min() + 1};
  if (chance(random, 50)) return pick(random, edges);
  return static_cast<std::int32_t>(random() % 4000) - 2000;
}

inline std::uint32_t random_uint32(Random& random) {
  static const std::vector<std::uint32_t> edges = {
      0, 1, 2, 5, 0x7fffffffu, 0x80000000u, 0x80000001u, 0xfffffffeu, 0xffffffffu};
  if (chance(random, 50)) return pick(random, edges);
  return static_cast<std::uint32_t>(random() % 5000);
}

// Well-formed UTF-8 (D-Bus refuses anything else), some of it long or odd.
inline std::string random_title(Random& random) {
  static const std::vector<std::string> titles = {
      "", "Inbox", "Inbox", "Mail — Inbox", "搜索 😀", "a\"b\\c\n", std::string(300, 'x'), ";"};
  return pick(random, titles);
}

}  // namespace desktop::fuzz
