/*
 * Appends JSON strings and numbers to a caller's buffer without clearing what it already holds.
 * Strings pass a UTF-8 check, then a character count, then escaping byte by byte; numbers go
 * through snprintf with the caller's format unless they are not finite.
 */
#include "json_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "unicode_text.h"

namespace tapdeck {
namespace {

// The byte is unsigned so that UTF-8 bytes from 0x80 up do not compare as below 0x20 and get
// escaped.
void write_escaped_byte(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
  }
  if (byte < 0x20) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", byte);
    out += escape;
    return;
  }
  out += static_cast<char>(byte);
}

}  // namespace

void write_json_string(std::string& out, const std::string* text) {
  write_json_string(out, text, std::numeric_limits<std::size_t>::max());
}

// Well-formed UTF-8 is checked first, so every byte that is not a continuation byte
// starts one character.
void write_json_string(std::string& out, const std::string* text, std::size_t max_characters) {
  // Both quotes are written outside the check, so a rejected text still leaves a complete literal.
  out += '"';
  if (text != nullptr && read_utf8(*text)) {
    std::size_t characters = 0;
    for (const char c : *text) {
      if (c == '\0') break;
      const bool starts_character = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      // The count is compared before it is raised: with a maximum of 3, the byte that starts the
      // fourth character ends the loop. Continuation bytes skip the test and stay with their
      // character.
      if (starts_character && characters++ == max_characters) break;
      write_escaped_byte(out, static_cast<unsigned char>(c));
    }
  }
  out += '"';
}

void write_json_number(std::string& out, const char* format, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The widest finite double takes 309 digits before the point.
  char buffer[400];
  // The format must keep its result under 400 characters, because snprintf returns the full length
  // even when it cuts the text.
  const int length = std::snprintf(buffer, sizeof buffer, format, value);
  if (length > 0) out.append(buffer, static_cast<std::size_t>(length));
}

// The key is copied without escaping, so it must not contain quotes, backslashes or control bytes.
void write_json_number_member(std::string& out, const char* key, double value, const char* format) {
  out += '"';
  out += key;
  out += "\":";
  write_json_number(out, format, value);
}

}  // namespace tapdeck
