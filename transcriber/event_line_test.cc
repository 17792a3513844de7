/*
 * Pins down the exact bytes of event lines and log text. The table covers the JSON escapes and the
 * repair of invalid UTF-8, and the later tests cover the points where log text differs and the
 * layout of the complete event line. Expected values are written out in full, so a change in
 * escaping shows up as a byte difference.
 */
#include "event_line.h"

#include <gtest/gtest.h>

namespace tovra_voice {
namespace {

struct EscapeCase {
  const char* name;
  // A std::string, so that a case can hold a NUL byte when it is built with an explicit length.
  std::string text;
  std::string escaped;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

class EscapeEventText : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeEventText, WritesTheTextAsOneJsonStringBody) {
  EXPECT_EQ(escapeEventText(GetParam().text), GetParam().escaped);
}

// The number of replacements follows the longest valid beginning. E4 BD could still start a
// character, so it gives one U+FFFD. In ED A0 80 the A0 is above the 9F allowed after ED, so each
// of the three bytes fails alone and gives its own. The names become test names, so they must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeEventText,
    testing::Values(EscapeCase{"Empty", "", ""},
                    // A backslash before n and a real line feed must stay distinguishable.
                    EscapeCase{"BackslashThenN", "\\n", "\\\\n"},
                    EscapeCase{"LineFeed", "\n", "\\n"},
                    EscapeCase{"TrailingBackslash", "a\\", "a\\\\"},
                    EscapeCase{"DoubleQuote", "say \"hi\"", "say \\\"hi\\\""},
                    EscapeCase{"BackslashBeforeQuote", "\\\"", "\\\\\\\""},
                    EscapeCase{"SeveralLines", "one\ntwo\nthree", "one\\ntwo\\nthree"},
                    EscapeCase{"ChineseStaysUtf8", "你好世界", "你好世界"},
                    EscapeCase{"SolidusAndDeleteUnchanged", "a/b\x7f", "a/b\x7f"},
                    // Raw control characters would make the line invalid JSON, and a raw
                    // carriage return splits it for readers that accept CR as a line end.
                    EscapeCase{"CarriageReturn", "a\rb", "a\\rb"},
                    EscapeCase{"Tab", "a\tb", "a\\tb"},
                    EscapeCase{"OtherControls", std::string("\x01\x08\x0c\x1b\0", 5),
                               "\\u0001\\u0008\\u000c\\u001b\\u0000"},
                    EscapeCase{"InvalidByte", "xx\xff", "xx\xEF\xBF\xBD"},
                    EscapeCase{"TruncatedSequenceIsOneReplacement", "\xE4\xBD", "\xEF\xBF\xBD"},
                    EscapeCase{"TruncatedThenAscii", "\xE4\xBD!", "\xEF\xBF\xBD!"},
                    EscapeCase{"LoneContinuationBytes", "\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"OverlongSlash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"Surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"FourByteCharacter", "\xF0\x9F\x8E\xA4", "\xF0\x9F\x8E\xA4"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST(EscapeLogText, KeepsALogLineOneLineOfValidUtf8) {
  // DEL is escaped here, though the event text leaves it as it is.
  EXPECT_EQ(escapeLogText("en\nUS\r\t\x1b[31m\x7f"), "en\\nUS\\r\\t\\u001b[31m\\u007f");
  // The literal is split because a hex escape takes every hex digit that follows: \x85b would be
  // read as one escape.
  EXPECT_EQ(escapeLogText("a\xC2\x85"
                          "b\xE2\x80\xA8"
                          "c\xE2\x80\xA9"
                          "d"),
            "a\\u0085b\\u2028c\\u2029d");
  // FF can't start a sequence and gives one U+FFFD; the cut-off E4 BD gives the second.
  EXPECT_EQ(escapeLogText("\xff\xE4\xBD"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // Backslashes and quotes are text for people here, not JSON.
  EXPECT_EQ(escapeLogText("C:\\x \"y\" 你好"), "C:\\x \"y\" 你好");
}

TEST(FormatEventLine, PutsTypeThenEscapedTextWithoutSpaces) {
  // An empty text still writes its member, so both keys are present.
  EXPECT_EQ(formatEventLine("started", ""), "{\"type\":\"started\",\"text\":\"\"}");
  EXPECT_EQ(formatEventLine("partial", "a\"b\nc"),
            "{\"type\":\"partial\",\"text\":\"a\\\"b\\nc\"}");
  EXPECT_EQ(formatEventLine("error", "语音识别不可用，语言: xx-YY"),
            "{\"type\":\"error\",\"text\":\"语音识别不可用，语言: xx-YY\"}");
}

}  // namespace
}  // namespace tovra_voice
