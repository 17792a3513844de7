#include "control_input.h"

#include <gtest/gtest.h>

namespace tovra_voice {
namespace {

struct LineCase {
  const char* name;
  std::string line;
  bool stops;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class StopCommand : public testing::TestWithParam<LineCase> {};

TEST_P(StopCommand, RecognisesOnlyTheWordStop) {
  EXPECT_EQ(isStopCommand(GetParam().line), GetParam().stops) << "line: " << GetParam().line;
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
        LineCase{"LongS", "\xC5\xBFtop", false}, LineCase{"InvalidByte", "stop\xff", false}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(NormalizeControlLine, TrimsAndLowersButKeepsInnerText) {
  EXPECT_EQ(normalizeControlLine("  Hello World\r"), "hello world");
  EXPECT_EQ(normalizeControlLine("\xE3\x80\x80你好\xE3\x80\x80"), "你好");
}

}  // namespace
}  // namespace tovra_voice
