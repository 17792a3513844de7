#include "unicode_text.h"

#include <gtest/gtest.h>

namespace tapdeck {
namespace {

TEST(Utf16LengthTest, CountsCodeUnits) {
  struct LengthCase {
    const char* text;
    std::size_t units;
  };
  const LengthCase cases[] = {{"", 0},  {"A", 1},   {"é", 1},    {"搜索框", 3},
                              {"😀", 2}, {"a😀b", 4}, {"\xff", 1}, {"ab\xc3", 3}};
  for (const LengthCase& c : cases) EXPECT_EQ(utf16_length(c.text), c.units) << c.text;
}

TEST(ReadUtf8Test, AcceptsOnlyWellFormedText) {
  struct Utf8Case {
    const char* text;
    bool valid;
  };
  const Utf8Case cases[] = {{"", true},
                            {"plain", true},
                            {"검색창 😀", true},
                            {"\xc0\xaf", false},          // overlong
                            {"\xe0\x80\xaf", false},      // overlong
                            {"\xed\xa0\x80", false},      // surrogate
                            {"\xf4\x90\x80\x80", false},  // above U+10FFFF
                            {"\xe6\x90", false},          // truncated
                            {"\x80", false}};             // stray continuation
  for (const Utf8Case& c : cases) EXPECT_EQ(read_utf8(c.text).has_value(), c.valid) << c.text;
}

TEST(CaseFoldingTest, ComparesBeyondAscii) {
  EXPECT_TRUE(equal_ignoring_case("OK", "ok"));
  EXPECT_TRUE(equal_ignoring_case("ΣΟΦΊΑ", "σοφία"));
  EXPECT_TRUE(equal_ignoring_case("ΟΔΟΣ", "οδος"));  // final sigma folds like sigma
  EXPECT_TRUE(equal_ignoring_case("ÉCOLE", "école"));
  EXPECT_TRUE(equal_ignoring_case("\u212A", "k"));  // Kelvin sign
  EXPECT_TRUE(equal_ignoring_case("ПОИСК", "поиск"));
  EXPECT_FALSE(equal_ignoring_case("Save", "Saved"));
  EXPECT_FALSE(equal_ignoring_case("e", "é"));

  EXPECT_TRUE(contains_folded(fold_case("Send Message"), fold_case("MESSAGE")));
  EXPECT_TRUE(contains_folded(fold_case("搜索框里"), fold_case("搜索框")));
  EXPECT_FALSE(contains_folded(fold_case("Send"), fold_case("Send message")));
  EXPECT_FALSE(contains_folded(fold_case("anything"), fold_case("")));
}

}  // namespace
}  // namespace tapdeck
