/*
 * Checks, byte for byte, the text that the JSON writers append. Tables cover escaping, cuts by
 * character count and number formatting; separate checks cover the missing text, the widest double
 * and several members built up in one buffer.
 */
#include "json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tapdeck {
namespace {

// Runs the overload without a cap on a fresh buffer, so the result is the literal alone.
std::string json(const std::string& text) {
  std::string out;
  write_json_string(out, &text);
  return out;
}

TEST(WriteJsonStringTest, EscapesControlBytesAndKeepsEverythingElse) {
  struct EscapeCase {
    std::string text;
    std::string written;
  };
  const EscapeCase cases[] = {
      {"tab\tlf\ncr\rquote\"backslash\\", "\"tab\\tlf\\ncr\\rquote\\\"backslash\\\\\""},
      {"\f\b\x1b\x01\x1f", "\"\\u000c\\u0008\\u001b\\u0001\\u001f\""},
      {"a/b\x7f", "\"a/b\x7f\""},
      {"é 搜索 😀", "\"é 搜索 😀\""},
      {"", "\"\""},
      {std::string("cut\0here", 8), "\"cut\""},  // the text ends at its first zero byte
      {"bad \xff byte", "\"\""},                 // not convertible: the empty string
      {"lone \xed\xa0\x80 surrogate", "\"\""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(json(c.text), c.written);
}

// The cut counts characters of the text, not bytes of it or of its escaped form.
TEST(WriteJsonStringTest, CapKeepsTheFirstCharactersWhole) {
  struct CapCase {
    std::string text;
    std::size_t max_characters;
    std::string written;
  };
  // The first four characters of "aé搜😀z" take 1, 2, 3 and 4 bytes, so a cap of n ends just after a
  // character of n bytes. In the last row the bad byte lies beyond the cap, yet the whole text is
  // rejected because the check runs before the count. Its literal is split because \xffcd would be
  // read as one hex escape.
  const CapCase cases[] = {
      {"abcdef", 3, "\"abc\""},
      {"abc", 3, "\"abc\""},
      {"abc", 0, "\"\""},
      {"aé搜😀z", 1, "\"a\""},
      {"aé搜😀z", 2, "\"aé\""},                    // two bytes at the cut
      {"aé搜😀z", 3, "\"aé搜\""},                  // three
      {"aé搜😀z", 4, "\"aé搜😀\""},                 // four
      {"q\"\\\n\x01end", 4, "\"q\\\"\\\\\\n\""},  // an escape is one character
      {"\x01\x02\x03", 2, "\"\\u0001\\u0002\""},
      {std::string("ab\0cdef", 7), 5, "\"ab\""},  // the zero byte still ends the text
      {"ab\xff"
       "cd",
       2, "\"\""},  // malformed anywhere: the empty string
  };
  for (const CapCase& c : cases) {
    std::string out;
    write_json_string(out, &c.text, c.max_characters);
    EXPECT_EQ(out, c.written) << c.text << " cut to " << c.max_characters;
  }
}

TEST(WriteJsonStringTest, MissingTextIsTheEmptyString) {
  std::string out;
  write_json_string(out, nullptr);
  EXPECT_EQ(out, "\"\"");
}

TEST(WriteJsonNumberTest, FormatsFiniteValuesAndWritesNullOtherwise) {
  struct NumberCase {
    const char* format;
    double value;
    const char* written;
  };
  // 2.5 and -2.5 lie exactly halfway between integers, and printf rounds them to the even
  // neighbour in the default rounding mode, hence 2 and -2 rather than 3 and -3.
  const NumberCase cases[] = {{"%.2f", 100.004, "100.00"},
                              {"%.2f", -0.5, "-0.50"},
                              {"%.2f", 1e20, "100000000000000000000.00"},
                              {"%.0f", 2.5, "2"},
                              {"%.0f", -2.5, "-2"},
                              {"%.2f", NAN, "null"},
                              {"%.2f", -INFINITY, "null"}};
  for (const NumberCase& c : cases) {
    std::string out;
    write_json_number(out, c.format, c.value);
    EXPECT_EQ(out, c.written) << c.value;
  }
  // A sign, 309 digits, the point and two decimals add up to 313 characters, which must arrive
  // uncut.
  std::string widest;
  write_json_number(widest, "%.2f", -1.7976931348623157e308);
  EXPECT_EQ(widest.size(), 313u);
}

TEST(WriteJsonNumberMemberTest, AppendsKeyAndNumber) {
  std::string out = "{";
  // x takes the default format and deltaY its own, so -120.4 loses its decimals. The brace and
  // commas come from the test, since the writer appends members only.
  write_json_number_member(out, "x", 640);
  out += ',';
  write_json_number_member(out, "deltaY", -120.4, "%.0f");
  out += ',';
  write_json_number_member(out, "y", NAN);
  EXPECT_EQ(out, "{\"x\":640.00,\"deltaY\":-120,\"y\":null");
}

}  // namespace
}  // namespace tapdeck
