#include "unicode_text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>

namespace tapdeck {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point at `pos`; returns its length in bytes, or 0 when the
// bytes there are not well-formed UTF-8.
std::size_t decode_one(std::string_view text, std::size_t pos, char32_t* code_point) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

// Every code point of `text`, a malformed byte becoming one replacement character.
std::u32string decode_lossy(std::string_view text) {
  std::u32string result;
  result.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t code_point = 0;
    const std::size_t length = decode_one(text, pos, &code_point);
    result.push_back(length == 0 ? kReplacementCharacter : code_point);
    pos += length == 0 ? 1 : length;
  }
  return result;
}

}  // namespace

std::optional<std::u32string> read_utf8(std::string_view utf8) {
  std::u32string result;
  result.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t code_point = 0;
    const std::size_t length = decode_one(utf8, pos, &code_point);
    if (length == 0) return std::nullopt;
    result.push_back(code_point);
    pos += length;
  }
  return result;
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char32_t code_point : decode_lossy(utf8)) units += code_point > 0xFFFF ? 2 : 1;
  return units;
}

std::u32string fold_case(std::string_view utf8) {
  std::u32string folded = decode_lossy(utf8);
  for (char32_t& code_point : folded) {
    code_point =
        static_cast<char32_t>(u_foldCase(static_cast<UChar32>(code_point), U_FOLD_CASE_DEFAULT));
  }
  return folded;
}

bool contains_folded(const std::u32string& haystack, const std::u32string& needle) {
  if (needle.empty()) return false;
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return fold_case(a) == fold_case(b);
}

}  // namespace tapdeck
