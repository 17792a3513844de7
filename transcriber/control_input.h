// The control protocol on tovra-voice's standard input: one command, "stop".
#pragma once

#include <string>
#include <string_view>

namespace tovra_voice {

// Strips white space and line breaks (Unicode category Z, U+0009..U+000D, U+0085)
// from both ends of the line and lower-cases it.
std::string normalizeControlLine(std::string_view line);

// Whether the line, normalised, is exactly "stop".
bool isStopCommand(std::string_view line);

// Tells whether one line is the stop command while its bytes arrive in pieces, keeping
// none of them: a few bytes of state however long the line, each byte looked at once,
// and none at all once the line can no longer be "stop". Gives the answer of
// isStopCommand for the whole line.
class StopLineScanner {
 public:
  // The next bytes of the line, without a line feed.
  void feed(std::string_view bytes);
  bool isStop() const;
  void reset() { *this = StopLineScanner(); }

 private:
  enum class Phase { leading, word, trailing, notStop };
  void feedByte(char c);
  void feedWideByte(char c);
  void takeCharacter(bool isSpace, char lowered);

  Phase phase_ = Phase::leading;
  size_t matched_ = 0;  // letters of "stop" seen
  char pending_[4] = {};
  size_t pendingLength_ = 0;  // bytes of a multi-byte character not yet complete
};

// Splits standard input, as it arrives in pieces, into lines and tells whether a
// completed line was the stop command.
class ControlInputScanner {
 public:
  // True when a line completed in `bytes` is "stop"; what follows it is not looked at.
  bool take(std::string_view bytes);

 private:
  StopLineScanner line_;
};

}  // namespace tovra_voice
