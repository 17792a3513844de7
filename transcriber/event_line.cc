#include "event_line.h"

#include <cstdint>
#include <cstdio>

namespace tovra_voice {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The UTF-8 sequence at the start of `s`: its length when well formed, or
// the length of its longest valid beginning (at least 1), which becomes one U+FFFD.
struct Utf8Sequence {
  size_t length;
  bool valid;
};

Utf8Sequence readUtf8Sequence(std::string_view s) {
  uint8_t lead = static_cast<uint8_t>(s[0]);
  if (lead < 0x80) return {1, true};
  size_t needed;
  uint8_t secondMin = 0x80, secondMax = 0xBF;  // tighter after E0, ED, F0, F4
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 3;
    if (lead == 0xE0) secondMin = 0xA0;  // overlong
    if (lead == 0xED) secondMax = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 4;
    if (lead == 0xF0) secondMin = 0x90;  // overlong
    if (lead == 0xF4) secondMax = 0x8F;  // beyond U+10FFFF
  } else {
    return {1, false};
  }
  size_t i = 1;
  for (; i < needed && i < s.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(s[i]);
    uint8_t min = i == 1 ? secondMin : 0x80, max = i == 1 ? secondMax : 0xBF;
    if (byte < min || byte > max) return {i, false};
  }
  return {i, i == needed};
}

void appendEscapedControl(std::string& out, char c) {
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    }
  }
}

// U+0085, U+2028 and U+2029 end a line for some readers (Python's splitlines);
// a log line escapes them as \u0085, \u2028, \u2029.
bool appendEscapedUnicodeBreak(std::string& out, std::string_view sequence) {
  const char* escape = sequence == "\xC2\x85"       ? "\\u0085"
                       : sequence == "\xE2\x80\xA8" ? "\\u2028"
                       : sequence == "\xE2\x80\xA9" ? "\\u2029"
                                                    : nullptr;
  if (escape != nullptr) out += escape;
  return escape != nullptr;
}

// Walks the text once: invalid UTF-8 becomes U+FFFD, control characters become
// escapes, and with `jsonQuotes` backslash and double quote are escaped too.
std::string escapeText(std::string_view text, bool jsonQuotes) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    Utf8Sequence sequence = readUtf8Sequence(text.substr(i));
    size_t length = sequence.length;
    if (!sequence.valid) {
      out += kReplacementCharacter;
    } else if (jsonQuotes && (c == '\\' || c == '"')) {
      out += '\\';
      out += c;
    } else if (static_cast<uint8_t>(c) < 0x20 || (!jsonQuotes && c == '\x7f')) {
      appendEscapedControl(out, c);
    } else if (jsonQuotes || !appendEscapedUnicodeBreak(out, text.substr(i, length))) {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace

std::string escapeEventText(std::string_view text) {
  return escapeText(text, true);
}

std::string escapeLogText(std::string_view text) {
  return escapeText(text, false);
}

std::string formatEventLine(std::string_view type, std::string_view text) {
  std::string line = "{\"type\":\"";
  line += type;
  line += "\",\"text\":\"";
  line += escapeEventText(text);
  line += "\"}";
  return line;
}

}  // namespace tovra_voice
