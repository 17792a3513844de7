/*
 * Decodes UTF-8 into code points and compares texts by them, with character data from ICU. One
 * decoder serves two policies: read_utf8 gives up on the whole text at the first malformed byte,
 * while decode_lossy substitutes a character and goes on. The case-insensitive and as-read
 * comparisons rest on the lossy path, so they accept any bytes. The two substring searches take
 * code points as they are, so both arguments must have been folded the same way beforehand.
 */
#include "unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdint>

namespace tapdeck {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point at `pos`; returns its length in bytes, or 0 when the
// bytes there are not well-formed UTF-8.
std::size_t decode_one(std::string_view text, std::size_t pos, char32_t* code_point) {
  // The cast matters where char is signed, as bytes from 0x80 up would turn negative. `pos` must
  // lie inside the text, since the lead byte is read unchecked.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // 0xC0 and 0xC1 could only start overlong forms, and a continuation byte cannot lead, so both
  // end in the last branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads the continuation bytes without a bounds check.
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E4 BD A0 goes from 0x4 to 0x13D to 0x4F60.
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // The ranges of lead bytes let some bad values through: E0 80 AF gives 0x2F, below its minimum
  // of 0x800, ED A0 80 the surrogate 0xD800, and F4 90 80 80 gives 0x110000.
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
    // Skipping a single byte keeps the loop moving and saves what follows: in C3 41 the C3 is
    // replaced and the "A" is kept.
    pos += length == 0 ? 1 : length;
  }
  return result;
}

// The ASCII form a person reads a typographic character as; 0 for none.
char32_t ascii_form(char32_t code_point) {
  switch (code_point) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x02BC:
    case 0xFF07:
      return U'\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
    case 0xFF02:
      return U'"';
    default:
      return 0;
  }
}

// Appends one code point of a text being folded for reading; white space is
// written as one space before the next character, so runs and ends drop out.
void append_as_read(std::u32string& out, char32_t code_point, bool& space_pending) {
  if (u_isUWhiteSpace(static_cast<UChar32>(code_point)) || code_point == 0x200B) {
    // Leading space never becomes pending, and trailing space stays pending without being written.
    // U+200B is tested by itself because Unicode does not class it as white space.
    space_pending = !out.empty();
    return;
  }
  if (space_pending) out.push_back(U' ');
  space_pending = false;
  if (code_point == 0x2026) {
    out.append(U"...");
  } else if (const char32_t ascii = ascii_form(code_point); ascii != 0) {
    out.push_back(ascii);
  } else {
    out.push_back(code_point);
  }
}

// Letters and digits of a script written without spaces between words.
bool in_unspaced_script(char32_t code_point) {
  // ICU functions do nothing when handed an error code that already signals failure, so it has to
  // start at zero.
  UErrorCode error = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(code_point), &error);
  if (U_FAILURE(error)) return false;
  switch (script) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_THAI:
    case USCRIPT_LAO:
    case USCRIPT_KHMER:
    case USCRIPT_MYANMAR:
    case USCRIPT_TIBETAN:
      return true;
    default:
      return false;
  }
}

// Characters of unspaced scripts don't count, so contains_words can match anywhere inside a run of
// them.
bool is_word_character(char32_t code_point) {
  return u_isalnum(static_cast<UChar32>(code_point)) && !in_unspaced_script(code_point);
}

// A word goes on across the boundary between these two characters.
bool splits_word(char32_t before, char32_t after) {
  return is_word_character(before) && is_word_character(after);
}

}  // namespace

// An empty text gives an empty string, not nullopt. Reserving the byte count is enough, as a code
// point takes at least one byte.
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

// "a😀" counts 3, and each malformed byte counts 1 through its replacement character.
std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char32_t code_point : decode_lossy(utf8)) units += code_point > 0xFFFF ? 2 : 1;
  return units;
}

std::u32string fold_case(std::string_view utf8) {
  std::u32string folded = decode_lossy(utf8);
  for (char32_t& code_point : folded) {
    // Simple folding maps one code point to one, so the length stays the same and "ß" does not
    // match "ss".
    code_point =
        static_cast<char32_t>(u_foldCase(static_cast<UChar32>(code_point), U_FOLD_CASE_DEFAULT));
  }
  return folded;
}

bool contains_folded(const std::u32string& haystack, const std::u32string& needle) {
  // std::search finds an empty needle at the start of any text, so it is excluded here.
  if (needle.empty()) return false;
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return fold_case(a) == fold_case(b);
}

// Folds case first, then spacing and punctuation, then drops colons at the end and the space
// before them: "  Name : " becomes "name :", then "name". A text of nothing but colons and spaces
// can end up empty.
std::u32string fold_for_reading(std::string_view utf8) {
  std::u32string text;
  bool space_pending = false;
  for (const char32_t code_point : fold_case(utf8)) append_as_read(text, code_point, space_pending);
  while (!text.empty() && (text.back() == U':' || text.back() == 0xFF1A)) text.pop_back();
  while (!text.empty() && text.back() == U' ') text.pop_back();
  return text;
}

bool equal_as_read(std::string_view a, std::string_view b) {
  return fold_for_reading(a) == fold_for_reading(b);
}

bool contains_words(const std::u32string& haystack, const std::u32string& needle) {
  if (needle.empty()) return false;
  // The search resumes one character after a rejected match, so overlapping places are tried too:
  // "cat" in "concat cat" fails inside "concat" and succeeds at the second place.
  for (auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
       found != haystack.end();
       found = std::search(found + 1, haystack.end(), needle.begin(), needle.end())) {
    const auto end = found + static_cast<std::ptrdiff_t>(needle.size());
    // The comparison with the start comes first so that nothing before the text is read; the end
    // is guarded likewise.
    const bool starts_word = found == haystack.begin() || !splits_word(*(found - 1), *found);
    const bool ends_word = end == haystack.end() || !splits_word(*(end - 1), *end);
    if (starts_word && ends_word) return true;
  }
  return false;
}

}  // namespace tapdeck
