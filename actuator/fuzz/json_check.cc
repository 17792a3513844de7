/*
 * Checks UTF-8 and JSON byte by byte for the fuzz target. One Reader walks the text with a single
 * position that its methods move forward, and the first rule broken ends the whole read with a
 * failure. Nothing skips white space, so {"a":1} is read but {"a": 1} is not. The public functions
 * also demand that the reader stop exactly at the end, which refuses text after a complete value.
 */
#include "fuzz/json_check.h"

#include <cctype>
#include <cstdint>

namespace tapdeck::fuzz {
namespace {

// Length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
  // An index past the end reads as 0, which no trail range admits, so a sequence cut off by the
  // end of the text counts as malformed.
  const auto byte = [&](std::size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  const unsigned lead = byte(at);
  const auto trail = [&](std::size_t i, unsigned low, unsigned high) {
    return byte(at + i) >= low && byte(at + i) <= high;
  };
  if (lead < 0x80) return 1;
  // C0 and C1 match no branch because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return trail(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The second byte carries the limits: E0 9F BF would be an overlong U+07FF, and ED A0 80 would
    // be the surrogate U+D800.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return trail(1, low, high) && trail(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 8F BF BF would be an overlong U+FFFF, and F4 90 80 80 would be U+110000, just above the
    // last code point.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return trail(1, low, high) && trail(2, 0x80, 0xBF) && trail(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  std::size_t pos() const { return pos_; }

  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string decoded;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      // Control characters must come escaped; a raw newline inside the quotes fails here.
      if (c < 0x20) return std::nullopt;
      if (c == '\\') {
        if (!escape(decoded)) return std::nullopt;
        continue;
      }
      const std::size_t length = utf8_sequence_length(text_, pos_);
      if (length == 0) return std::nullopt;
      decoded.append(text_.substr(pos_, length));
      pos_ += length;
    }
    if (!take('"')) return std::nullopt;
    return decoded;
  }

  // Any value; its raw text is text_[start, pos_).
  bool value() {
    if (peek() == '"') return string().has_value();
    // Nested objects get no map, so a repeated key is refused only at the top level.
    if (peek() == '{') return object(nullptr);
    if (peek() == '[') return array();
    for (const char* word : {"true", "false", "null"}) {
      // Only the prefix is compared: in "nullx" the word is taken and the caller then fails on the
      // x.
      if (text_.substr(pos_).starts_with(word)) {
        pos_ += std::string_view(word).size();
        return true;
      }
    }
    return number();
  }

  // Starts at the opening brace. After a comma the loop insists on another key, so {"a":1,} fails.
  // On failure the map may already hold some members.
  bool object(std::map<std::string, std::string>* members) {
    if (!take('{')) return false;
    if (take('}')) return true;
    do {
      std::optional<std::string> key = string();
      if (!key || !take(':')) return false;
      const std::size_t start = pos_;
      if (!value()) return false;
      if (members != nullptr && !members->emplace(*key, text_.substr(start, pos_ - start)).second) {
        return false;  // a key twice
      }
    } while (take(','));
    return take('}');
  }

 private:
  // The end of the text looks like a zero byte; at_end goes by position and can tell the two
  // apart.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  // Called with the position on the backslash. A backslash that ends the text gives the kind '\0'
  // and fails in the default case.
  bool escape(std::string& decoded) {
    ++pos_;
    const char kind = peek();
    ++pos_;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        decoded += kind;
        return true;
      case 'b':
        decoded += '\b';
        return true;
      case 'f':
        decoded += '\f';
        return true;
      case 'n':
        decoded += '\n';
        return true;
      case 'r':
        decoded += '\r';
        return true;
      case 't':
        decoded += '\t';
        return true;
      case 'u':
        return unicode_escape(decoded);
      default:
        return false;
    }
  }

  // tapdeck escapes only control characters this way, so only they are read.
  bool unicode_escape(std::string& decoded) {
    // All four digits must be there before the loop indexes the text without further checks.
    if (pos_ + 4 > text_.size()) return false;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      // For 001F the last step is 1 * 16 + 15 = 31, the largest value let through below.
      value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                     ? c - '0'
                                                     : std::tolower(c) - 'a' + 10);
    }
    if (value >= 0x20) return false;
    decoded += static_cast<char>(value);
    return true;
  }

  bool array() {
    if (!take('[')) return false;
    if (take(']')) return true;
    do {
      if (!value()) return false;
    } while (take(','));
    return take(']');
  }

  bool number() {
    const std::size_t start = pos_;
    take('-');
    // A leading zero stands alone: 01 stops after the 0, and the leftover 1 fails in the caller.
    if (take('0')) {
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return pos_ > start;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (std::isdigit(static_cast<unsigned char>(peek()))) ++pos_;
    return pos_ > start;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

bool is_well_formed_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, at);
    // A length of 0 must end the loop, since the position would never move again.
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::optional<std::string> decode_json_string(std::string_view literal) {
  Reader reader(literal);
  std::optional<std::string> decoded = reader.string();
  if (!decoded || !reader.at_end()) return std::nullopt;
  return decoded;
}

std::optional<std::map<std::string, std::string>> read_json_object(std::string_view text) {
  Reader reader(text);
  std::map<std::string, std::string> members;
  if (!reader.object(&members) || !reader.at_end()) return std::nullopt;
  return members;
}

}  // namespace tapdeck::fuzz
