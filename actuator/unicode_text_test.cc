/*
 * Checks the UTF-8 text helpers against literal inputs, from counting and validating raw bytes,
 * through case folding, to comparison as read and whole-word search. Tables hold most inputs
 * beside the expected result, and a loop runs each row through the helper. The checks are EXPECT
 * macros, so a failing row is reported with its text and the later rows still run. The tests share
 * no state and can run in any order.
 */
#include "unicode_text.h"

#include <gtest/gtest.h>

namespace tapdeck {
namespace {

TEST(Utf16LengthTest, CountsCodeUnits) {
  struct LengthCase {
    const char* text;
    std::size_t units;
  };
  // Units are neither bytes nor code points: "搜索框" is 9 bytes but 3 units, while "a😀b" is 1 + 2 +
  // 1 = 4, the emoji taking a surrogate pair. In "ab\xc3" the cut-off lead byte still adds one.
  const LengthCase cases[] = {{"", 0},  {"A", 1},   {"é", 1},    {"搜索框", 3},
                              {"😀", 2}, {"a😀b", 4}, {"\xff", 1}, {"ab\xc3", 3}};
  for (const LengthCase& c : cases) EXPECT_EQ(utf16_length(c.text), c.units) << c.text;
}

TEST(ReadUtf8Test, AcceptsOnlyWellFormedText) {
  struct Utf8Case {
    const char* text;
    bool valid;
  };
  // Empty text is valid, so the optional must hold an empty string there; nullopt is kept for
  // malformed input.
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
  // The Kelvin sign takes three bytes and "k" one, so texts of different byte lengths can still be
  // equal.
  EXPECT_TRUE(equal_ignoring_case("\u212A", "k"));  // Kelvin sign
  EXPECT_TRUE(equal_ignoring_case("ПОИСК", "поиск"));
  EXPECT_FALSE(equal_ignoring_case("Save", "Saved"));
  // Folding removes case only, never accents.
  EXPECT_FALSE(equal_ignoring_case("e", "é"));

  EXPECT_TRUE(contains_folded(fold_case("Send Message"), fold_case("MESSAGE")));
  EXPECT_TRUE(contains_folded(fold_case("搜索框里"), fold_case("搜索框")));
  EXPECT_FALSE(contains_folded(fold_case("Send"), fold_case("Send message")));
  // Differs from std::u32string::find, which finds an empty needle at position 0.
  EXPECT_FALSE(contains_folded(fold_case("anything"), fold_case("")));
}

TEST(ReadingFoldTest, TextsReadAlikeCompareEqual) {
  struct ReadCase {
    const char* a;
    const char* b;
    bool equal;
  };
  // In "Name :" dropping the colon exposes a space that must go too. "Saveas" shows that a run of
  // white space shrinks to one space and does not vanish.
  const ReadCase cases[] = {
      {"Don\u2019t Save", "don't save", true},
      {"\u201cQuoted\u201d", "\"quoted\"", true},
      {"Save As\u2026", "save as...", true},
      {" Save\u00a0\u00a0as\t", "Save as", true},
      {"Name:", "name", true},
      {"Name :", "Name", true},
      {"Save", "Save as", false},
      {"Save as", "Saveas", false},
      {"e", "\u00e9", false},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(equal_as_read(c.a, c.b), c.equal) << c.a;
}

TEST(ReadingFoldTest, ContainsWordsKeepsWordsWhole) {
  struct WordsCase {
    const char* haystack;
    const char* needle;
    bool found;
  };
  // Only a needle end that is itself part of a word can split one, so "+" matches between "l" and
  // "p". In "résumé" the accented letters count as word letters, so "sum" is refused.
  const WordsCase cases[] = {
      {"send message", "send", true},
      {"simple mode", "mod", false},
      {"simple mode", "mode", true},
      {"pi [ctrl+p]", "+", true},
      {"7+8", "7", true},
      {"搜索框", "搜索", true},
      {"résumé", "sum", false},
      {"a mod mode", "mod", true},
      {"anything", "", false},
  };
  for (const WordsCase& c : cases) {
    // fold_case leaves spaces and punctuation as they are, so the rows test word ends without the
    // reading fold.
    EXPECT_EQ(contains_words(fold_case(c.haystack), fold_case(c.needle)), c.found)
        << c.haystack << " / " << c.needle;
  }
}

}  // namespace
}  // namespace tapdeck
