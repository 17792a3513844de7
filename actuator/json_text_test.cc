#include "json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tapdeck {
namespace {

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
  std::string widest;
  write_json_number(widest, "%.2f", -1.7976931348623157e308);
  EXPECT_EQ(widest.size(), 313u);
}

TEST(WriteJsonNumberMemberTest, AppendsKeyAndNumber) {
  std::string out = "{";
  write_json_number_member(out, "x", 640);
  out += ',';
  write_json_number_member(out, "deltaY", -120.4, "%.0f");
  out += ',';
  write_json_number_member(out, "y", NAN);
  EXPECT_EQ(out, "{\"x\":640.00,\"deltaY\":-120,\"y\":null");
}

}  // namespace
}  // namespace tapdeck
