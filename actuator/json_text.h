#pragma once

#include <cstddef>
#include <string>

namespace tapdeck {

// Appends `text` as one JSON string literal, quotes included. Control bytes are
// escaped; every other byte, non-ASCII UTF-8 included, is copied as it is. A
// missing text, or one that is not well-formed UTF-8, becomes "". The text ends
// at its first zero byte.
void write_json_string(std::string& out, const std::string* text);

// The same, but a text of more than `max_characters` characters (code points, before
// escaping) keeps only its first `max_characters`: the cut falls between two characters,
// never inside one, and an escape counts as the one character it stands for.
void write_json_string(std::string& out, const std::string* text, std::size_t max_characters);

// Appends `value` formatted with `format` ("%.2f" or "%.0f"). Infinities and NaN
// have no JSON number form and are written as null, so the line stays JSON.
void write_json_number(std::string& out, const char* format, double value);

// Appends the member "key": and `value` as write_json_number writes it, "%.2f" unless told;
// the caller writes the commas between members.
void write_json_number_member(std::string& out, const char* key, double value,
                              const char* format = "%.2f");

}  // namespace tapdeck
