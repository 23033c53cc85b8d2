#include "packer/header_json.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/utf.h"

namespace quarrow::packer {
namespace {

using namespace std::string_literals;

TEST(HeaderJsonTest, StringsEscapeQuotesBackslashesAndControls) {
  struct Case {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"abc", R"("abc")"},
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\0"s, R"("\u0000")"},
      {"\x01\x0b\x1a\x1f", R"("\u0001\u000b\u001a\u001f")"},
      // Everything from U+0020 on is written as it is.
      {" /\x7f", "\" /\x7f\""},
      {"\xC2\x80\xC3\xA9\xE2\x80\xA8\xEF\xBF\xBF",
       "\"\xC2\x80\xC3\xA9\xE2\x80\xA8\xEF\xBF\xBF\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"a\nb\"c\\d\x02", R"("a\nb\"c\\d\u0002")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string out = "{";
    appendJsonString(out, c.text);
    EXPECT_EQ(out, "{" + c.json);
  }
}

// The order of every pair of these must be the order of their UTF-16 forms,
// worked out by the strict decoder.
TEST(HeaderJsonTest, Utf16LessIsTheOrderOfCodeUnits) {
  const std::vector<std::string> texts = {
      "",
      "a",
      "b",
      "B",
      "ab",
      "abc",
      "a b",
      "\x7f",
      "\xC2\x80",           // U+0080
      "\xC3\xA9",           // U+00E9
      "\xED\x9F\xBF",       // U+D7FF
      "\xEE\x80\x80",       // U+E000
      "\xEF\xBF\xBD",       // U+FFFD
      "\xEF\xBF\xBF",       // U+FFFF
      "\xF0\x90\x80\x80",   // U+10000
      "\xF0\x9F\x98\x80",   // U+1F600
      "\xF4\x8F\xBF\xBF",   // U+10FFFF
      "x\xEE\x80\x80",      // U+E000 after a common start
      "x\xF0\x9F\x98\x80",  // U+1F600 after a common start
      "x\xF0\x9F\x98\x80z",
      "\xF0\x9F\x98\x80\xEE\x80\x80",
      "\xF0\x9F\x98\x81",
      "\xE4\xB8\x80",  // U+4E00
  };
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE(a + " | " + b);
      std::optional<std::u16string> left = decodeUtf8Strict(a);
      std::optional<std::u16string> right = decodeUtf8Strict(b);
      ASSERT_TRUE(left && right);
      EXPECT_EQ(utf16Less(a, b), *left < *right);
    }
  }
  // Byte order would put U+E000 first.
  EXPECT_TRUE(utf16Less("\xF0\x90\x80\x80", "\xEE\x80\x80"));
  EXPECT_FALSE(utf16Less("\xEE\x80\x80", "\xF0\x90\x80\x80"));
}

// Names reach the sort before they are judged: on any bytes the order must
// stay a strict total order, or sorting would be undefined.
TEST(HeaderJsonTest, Utf16LessIsTotalOnAnyBytes) {
  const std::vector<std::string> texts = {
      "",     "\x80", "\xBF", "\xC0",  "\xEE",  "\xEF",     "\xF0",
      "\xF5", "\xFF", "a",    "a\xEE", "a\xF0", "\xEE\x80", "\xF0\x80",
  };
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE(a + " | " + b);
      bool before = utf16Less(a, b);
      bool after = utf16Less(b, a);
      EXPECT_EQ(before || after, a != b);
      EXPECT_FALSE(before && after);
      for (const std::string& c : texts) {
        if (before && utf16Less(b, c)) {
          EXPECT_TRUE(utf16Less(a, c)) << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quarrow::packer
