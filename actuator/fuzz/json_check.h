#pragma once

// A strict reader of the JSON that tapdeck writes, independent of the
// writer: the fuzz target's judge of every line and string.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tapdeck::fuzz {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_well_formed_utf8(std::string_view bytes);

// The text a JSON string literal stands for; nothing when `literal` is not
// exactly one well-formed literal.
std::optional<std::string> decode_json_string(std::string_view literal);

// The top-level members of one JSON object (each value as its raw text);
// nothing when `text` is not exactly one well-formed object.
std::optional<std::map<std::string, std::string>> read_json_object(std::string_view text);

}  // namespace tapdeck::fuzz
