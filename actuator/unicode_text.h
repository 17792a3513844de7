#pragma once

// Accessibility texts reach the logic as UTF-8; lengths are counted in UTF-16
// code units and case-insensitive comparisons use Unicode simple case folding,
// so that limits such as "at most 60 units" mean the same on every platform.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tapdeck {

// The code points of `utf8`, or nothing when it is not well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF are rejected).
std::optional<std::u32string> read_utf8(std::string_view utf8);

// Length in UTF-16 code units. A byte that is not part of well-formed UTF-8
// counts as one unit (as its replacement character would).
std::size_t utf16_length(std::string_view utf8);

// `utf8` with every code point replaced by its simple case folding.
std::u32string fold_case(std::string_view utf8);

// True when `needle` occurs in `haystack`, both already case-folded. An empty
// needle occurs nowhere.
bool contains_folded(const std::u32string& haystack, const std::u32string& needle);

// Case-insensitive equality of two UTF-8 texts.
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace tapdeck
