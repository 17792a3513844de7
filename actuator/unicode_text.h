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

// `utf8` as a person reads it, case-folded: typographic apostrophes and quotes
// as their ASCII forms, the ellipsis as three dots, every run of white space
// (no-break spaces included) as one space, none at either end, and no colon at
// the end (a label "Name:" reads as "Name").
std::u32string fold_for_reading(std::string_view utf8);

// Equality of two texts as a person reads them (fold_for_reading).
bool equal_as_read(std::string_view a, std::string_view b);

// True when `needle` occurs in `haystack` as whole words: neither of its ends
// splits a word of a script written with spaces ("Send" in "Send message",
// not "Mod" in "Simple Mode"). Texts of scripts without spaces (Chinese,
// Japanese, Thai) have no such ends. An empty needle occurs nowhere.
bool contains_words(const std::u32string& haystack, const std::u32string& needle);

}  // namespace tapdeck
