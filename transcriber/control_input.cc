#include "control_input.h"

#include <array>
#include <cstdint>

namespace tovra_voice {
namespace {

bool isAsciiSpaceOrBreak(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The multi-byte white space and line-break characters, as UTF-8.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",      // U+0085 next line
    "\xC2\xA0",      // U+00A0 no-break space
    "\xE1\x9A\x80",  // U+1680 ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A",  // U+2000..U+200A
    "\xE2\x80\xA8",  // U+2028 line separator
    "\xE2\x80\xA9",  // U+2029 paragraph separator
    "\xE2\x80\xAF",  // U+202F narrow no-break space
    "\xE2\x81\x9F",  // U+205F medium mathematical space
    "\xE3\x80\x80",  // U+3000 ideographic space
};

size_t leadingSpaceLength(std::string_view s) {
  if (s.empty()) return 0;
  if (isAsciiSpaceOrBreak(s.front())) return 1;
  for (auto space : kWideSpaces)
    if (s.starts_with(space)) return space.size();
  return 0;
}

size_t trailingSpaceLength(std::string_view s) {
  if (s.empty()) return 0;
  if (isAsciiSpaceOrBreak(s.back())) return 1;
  for (auto space : kWideSpaces)
    if (s.ends_with(space)) return space.size();
  return 0;
}

}  // namespace

std::string normalizeControlLine(std::string_view line) {
  while (size_t n = leadingSpaceLength(line)) line.remove_prefix(n);
  while (size_t n = trailingSpaceLength(line)) line.remove_suffix(n);
  // Only ASCII letters are lowered: no other character lowers to one of the
  // letters of "stop", so the comparison gives the same answer as full case mapping.
  std::string lowered(line);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

bool isStopCommand(std::string_view line) {
  return normalizeControlLine(line) == "stop";
}

void StopLineScanner::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (phase_ == Phase::notStop) return;
    feedByte(c);
  }
}

bool StopLineScanner::isStop() const {
  bool wordDone = phase_ == Phase::trailing || (phase_ == Phase::word && matched_ == 4);
  // An unfinished multi-byte character is invalid UTF-8, never white space.
  return wordDone && pendingLength_ == 0;
}

void StopLineScanner::feedByte(char c) {
  if (pendingLength_ > 0 || static_cast<unsigned char>(c) >= 0x80) {
    feedWideByte(c);
  } else if (isAsciiSpaceOrBreak(c)) {
    takeCharacter(true, 0);
  } else {
    takeCharacter(false, c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
}

// Bytes of a multi-byte character gather until they are one of the wide spaces; any
// other character (or an ASCII byte cutting the sequence short) ends the chance of "stop".
void StopLineScanner::feedWideByte(char c) {
  if (static_cast<unsigned char>(c) < 0x80 || pendingLength_ == sizeof pending_) {
    phase_ = Phase::notStop;
    return;
  }
  pending_[pendingLength_++] = c;
  std::string_view sequence(pending_, pendingLength_);
  bool prefix = false;
  for (auto space : kWideSpaces) {
    if (space == sequence) {
      pendingLength_ = 0;
      takeCharacter(true, 0);
      return;
    }
    prefix = prefix || space.starts_with(sequence);
  }
  if (!prefix) phase_ = Phase::notStop;
}

void StopLineScanner::takeCharacter(bool isSpace, char lowered) {
  static constexpr std::string_view kStop = "stop";
  switch (phase_) {
    case Phase::leading:
    case Phase::word:
      if (isSpace && phase_ == Phase::leading) return;
      if (isSpace) {
        phase_ = matched_ == kStop.size() ? Phase::trailing : Phase::notStop;
      } else if (matched_ < kStop.size() && lowered == kStop[matched_]) {
        phase_ = Phase::word;
        ++matched_;
      } else {
        phase_ = Phase::notStop;
      }
      return;
    case Phase::trailing:
      if (!isSpace) phase_ = Phase::notStop;
      return;
    case Phase::notStop:
      return;
  }
}

bool ControlInputScanner::take(std::string_view bytes) {
  for (;;) {
    size_t end = bytes.find('\n');
    line_.feed(bytes.substr(0, end));
    if (end == std::string_view::npos) return false;
    if (line_.isStop()) return true;
    line_.reset();
    bytes.remove_prefix(end + 1);
  }
}

}  // namespace tovra_voice
