/*
 * Checks the stop command in two forms that must agree: the rule for a whole line and the scanner
 * that sees the line in pieces. One table of lines drives both, so a new case tests each of them.
 * Separate tests cover what the table can't: lines split over several calls, very long input and
 * the normalised text itself.
 */
#include "control_input.h"

#include <gtest/gtest.h>

namespace tovra_voice {
namespace {

struct LineCase {
  const char* name;
  std::string line;
  bool stops;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Printing the name keeps raw and invalid bytes out of the parameter's description.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class StopCommand : public testing::TestWithParam<LineCase> {};

TEST_P(StopCommand, RecognisesOnlyTheWordStop) {
  EXPECT_EQ(isStopCommand(GetParam().line), GetParam().stops) << "line: " << GetParam().line;
}

// The scanner must agree however the line is cut: whole, and one byte at a time.
TEST_P(StopCommand, ScannerAgreesWhetherFedWholeOrByteByByte) {
  const std::string& line = GetParam().line;
  StopLineScanner whole, bytes;
  whole.feed(line);
  // Each view points at the loop variable and is stale after the call, so the scanner has to copy
  // the bytes it still needs.
  for (char c : line) bytes.feed(std::string_view(&c, 1));
  EXPECT_EQ(whole.isStop(), GetParam().stops);
  EXPECT_EQ(bytes.isStop(), GetParam().stops);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopCommand,
    testing::Values(
        LineCase{"LowerCase", "stop", true}, LineCase{"UpperCase", "STOP", true},
        LineCase{"MixedCaseWithBlanksAround", " \t StOp \t ", true},
        LineCase{"CarriageReturnBeforeLineFeed", "stop\r", true},
        LineCase{"VerticalTabAndFormFeed", "\v\fstop\f", true},
        LineCase{"NextLine", "\xC2\x85stop\xC2\x85", true},
        LineCase{"NoBreakAndIdeographicSpaces", "\xC2\xA0stop\xE3\x80\x80", true},
        LineCase{"LineAndParagraphSeparators", "\xE2\x80\xA8stop\xE2\x80\xA9", true},
        LineCase{"EnSpaceAndNarrowNoBreakSpace", "\xE2\x80\x82stop\xE2\x80\xAF", true},
        LineCase{"Empty", "", false}, LineCase{"BlanksOnly", " \t ", false},
        LineCase{"FurtherWord", "stop now", false}, LineCase{"LongerWord", "stopped", false},
        LineCase{"SpaceInside", "st op", false}, LineCase{"Punctuation", "stop.", false},
        // U+200B is a format character, not white space.
        LineCase{"ZeroWidthSpace", "\xE2\x80\x8Bstop", false},
        LineCase{"FullWidthLetters", "\xEF\xBD\x93\xEF\xBD\x94\xEF\xBD\x8F\xEF\xBD\x90", false},
        LineCase{"LongS", "\xC5\xBFtop", false}, LineCase{"InvalidByte", "stop\xff", false},
        LineCase{"UnfinishedWideSpace", "stop\xE3\x80", false},
        LineCase{"WideSpaceCutByAscii", "\xE3\x80stop", false},
        LineCase{"TwoStops", "stop stop", false}, LineCase{"Sto", "sto", false}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(ControlInputScanner, FindsStopAcrossPiecesAndOnlyAtALineFeed) {
  ControlInputScanner input;
  // "hello" ends as an ordinary line and resets the scanner; the next line then starts with blanks
  // and two matched letters.
  EXPECT_FALSE(input.take("hello\n  St"));
  // The piece ends two bytes into U+3000. The scanner holds them until the \x80 of the next call
  // completes the space.
  EXPECT_FALSE(input.take("Op \xE3\x80"));
  EXPECT_FALSE(input.take("\x80\r"));
  EXPECT_TRUE(input.take("\nignored after stop"));
}

// Megabytes of white space around the word keep it the stop command, and a line that
// goes on after it is not, however long: nothing of the line is kept to decide.
TEST(ControlInputScanner, LongLinesAreDecidedExactly) {
  const std::string spaces(1 << 20, ' ');
  ControlInputScanner padded;
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(padded.take(spaces));
  EXPECT_FALSE(padded.take("stop"));
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(padded.take(spaces));
  // Only the line feed completes the line, so the answer stays false through all the padding
  // before it.
  EXPECT_TRUE(padded.take("\n"));

  ControlInputScanner longer;
  EXPECT_FALSE(longer.take(spaces + "stop" + spaces));
  // The x after the blanks turns the line down, and its line feed readies the scanner for the next
  // one.
  EXPECT_FALSE(longer.take("x\n"));
  const std::string flood(1 << 20, 'x');
  for (int i = 0; i < 64; ++i) EXPECT_FALSE(longer.take(flood));
  // This still belongs to the flooded line, which had no line feed yet. The same bytes succeed on
  // the next call because they then form a line of their own.
  EXPECT_FALSE(longer.take("stop\n"));
  EXPECT_TRUE(longer.take("stop\n"));
}

TEST(NormalizeControlLine, TrimsAndLowersButKeepsInnerText) {
  EXPECT_EQ(normalizeControlLine("  Hello World\r"), "hello world");
  EXPECT_EQ(normalizeControlLine("\xE3\x80\x80你好\xE3\x80\x80"), "你好");
}

}  // namespace
}  // namespace tovra_voice
