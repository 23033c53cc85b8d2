/*
 * Unit tests for the two entry checks, run directly on hand-made JSON values and names.
 * readNumericField turns a string or number value into a 64-bit count, and checkEntryName throws
 * for names outside the allowed set. Each refusal is matched by its exact exception message.
 */
#include "archive/entry_rules.h"

#include <cstddef>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "json/json_value.h"
#include "support/expect_throw_msg.h"

namespace quarrow {
namespace {

constexpr char kMissing[] = "Missing or invalid numeric ASAR field";
constexpr char kInvalid[] = "Invalid numeric ASAR field";
constexpr char kTooLarge[] = "ASAR numeric field is too large";
constexpr char kUnsafe[] = "Unsafe or unsupported ASAR entry name";

// Only ASCII decimal digits count. Leading zeros are skipped however many there are, so 23 digits
// can still give 2^64 - 1.
TEST(ReadNumericFieldTest, AcceptsPlainDigits) {
  struct Case {
    JsonKind kind;
    std::u16string text;
    std::uint64_t expected;
  } cases[] = {
      {JsonKind::String, u"0", 0},
      {JsonKind::Number, u"0", 0},
      {JsonKind::String, u"007", 7},
      {JsonKind::String, u"0000000000000000000000000000001", 1},
      {JsonKind::String, u"18446744073709551615", 18446744073709551615u},
      {JsonKind::Number, u"18446744073709551615", 18446744073709551615u},
      {JsonKind::String, u"00018446744073709551615", 18446744073709551615u},
      {JsonKind::Number, u"1048576", 1048576},
  };
  for (const auto& c : cases) {
    JsonValue value(c.kind, c.text);
    EXPECT_EQ(readNumericField(&value), c.expected);
  }
}

// Too large wins over a later bad character, as in 99999999999999999999x, but not over an earlier
// one, as in x99999999999999999999. An empty string, the other kinds and a null pointer all count
// as missing.
TEST(ReadNumericFieldTest, RefusesWithTheFirstBreachMessage) {
  struct Case {
    JsonKind kind;
    std::u16string text;
    const char* message;
  } cases[] = {
      {JsonKind::String, u"", kMissing},
      {JsonKind::Boolean, u"", kMissing},
      {JsonKind::Null, u"", kMissing},
      {JsonKind::Object, u"", kMissing},
      {JsonKind::Array, u"", kMissing},
      {JsonKind::String, u"18446744073709551616", kTooLarge},
      {JsonKind::String, u"99999999999999999999", kTooLarge},
      {JsonKind::String, u"99999999999999999999x", kTooLarge},
      {JsonKind::String, u"x99999999999999999999", kInvalid},
      {JsonKind::String, u"+1", kInvalid},
      {JsonKind::String, u"-1", kInvalid},
      {JsonKind::String, u" 1", kInvalid},
      {JsonKind::String, u"1 ", kInvalid},
      {JsonKind::String, u"1.0", kInvalid},
      {JsonKind::String, u"1e3", kInvalid},
      {JsonKind::String, u"0x10", kInvalid},
      {JsonKind::String, u"\uFF11", kInvalid},  // full-width digit one
      {JsonKind::String, u"\u0661", kInvalid},  // Arabic-Indic digit one
      {JsonKind::Number, u"-1", kInvalid},
      {JsonKind::Number, u"1.0", kInvalid},
      {JsonKind::Number, u"1e3", kInvalid},
      {JsonKind::Number, u"1E3", kInvalid},
  };
  for (const auto& c : cases) {
    JsonValue value(c.kind, c.text);
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_THROW_MSG(readNumericField(&value), std::runtime_error, c.message);
  }
  EXPECT_THROW_MSG(readNumericField(nullptr), std::runtime_error, kMissing);
}

TEST(CheckEntryNameTest, RefusesUnsafeNames) {
  const std::u16string refused[] = {
      u"",    u".",     u"..",    std::u16string(u"a\0b", 3),
      u"a/b", u"a\\b",  u"a:b",   u"C:",
      u"a<b", u"a>b",   u"a\"b",  u"a|b",
      u"a?b", u"a*b",   u"/",     u"\\",
      u"*",   u"name?", u"..\\x", std::u16string(1, u'\0'),
  };
  for (const auto& name : refused) {
    SCOPED_TRACE(name.size());
    EXPECT_THROW_MSG(checkEntryName(name), std::runtime_error, kUnsafe);
  }
}

// Names are checked several units at once: a forbidden unit is found at
// every position of names of every length, and a unit that shares only its
// low or high byte with a forbidden one is no forbidden unit.
TEST(CheckEntryNameTest, EachUnitIsJudgedWholeAtEveryPosition) {
  const char16_t forbidden[] = {u'\0', u'/', u'\\', u':', u'<',
                                u'>',  u'"', u'|',  u'?', u'*'};
  // Lengths 1 to 33 put each forbidden unit at every position. For '/' (0x2F), the look-alikes are
  // 0x012F and 0x2F6E.
  for (std::size_t size = 1; size <= 33; ++size) {
    for (std::size_t position = 0; position < size; ++position) {
      for (char16_t unit : forbidden) {
        std::u16string name(size, u'n');
        name[position] = unit;
        SCOPED_TRACE(testing::Message() << size << " " << position << " "
                                        << static_cast<int>(unit));
        EXPECT_THROW_MSG(checkEntryName(name), std::runtime_error, kUnsafe);
        // The same unit in the low or the high byte of another.
        name[position] = static_cast<char16_t>(unit | 0x0100);
        EXPECT_NO_THROW(checkEntryName(name));
        name[position] = static_cast<char16_t>((unit << 8) | u'n');
        EXPECT_NO_THROW(checkEntryName(name));
      }
    }
  }
}

// Only those rules apply: trailing dots, device names such as CON, other control units and lone
// surrogates all pass.
TEST(CheckEntryNameTest, AcceptsEverythingElse) {
  const std::u16string accepted[] = {
      u"...",
      u".a",
      u"a..b",
      u"a.",
      u" ",
      u"CON",
      u"nul.txt",
      u"COM1",
      u"\u0001",
      u"x\u001F",
      std::u16string(1, char16_t{0xD800}),
      std::u16string{char16_t{0xDC00}, u'x'},
      u"\u00E9t\u00E9",
      u"Makefile",
      std::u16string(1000, u'n'),
  };
  for (const auto& name : accepted) {
    EXPECT_NO_THROW(checkEntryName(name)) << name.size();
  }
}

}  // namespace
}  // namespace quarrow
