/*
 * Checks readDecimal against a table of texts: plain ASCII digit strings, leading zeros included,
 * read up to the largest 64-bit unsigned value; one more gives TooLarge, and any sign, space,
 * exponent, point, fullwidth digit or the empty text gives NotDigits.
 */
#include "text/decimal.h"

#include <string>

#include <gtest/gtest.h>

namespace quarrow {
namespace {

TEST(ReadDecimalTest, DigitsOnlyAndNeverWrapping) {
  using Status = Decimal::Status;
  struct Case {
    std::u16string text;
    Status status;
    std::uint64_t value;
  } cases[] = {
      {u"0", Status::Read, 0},
      {u"007", Status::Read, 7},
      {u"18446744073709551615", Status::Read, 18446744073709551615u},
      {u"18446744073709551616", Status::TooLarge, 0},
      {u"99999999999999999999", Status::TooLarge, 0},
      {u"", Status::NotDigits, 0},
      {u"-1", Status::NotDigits, 0},
      {u"+1", Status::NotDigits, 0},
      {u"1 ", Status::NotDigits, 0},
      {u"1e3", Status::NotDigits, 0},
      {u"1.0", Status::NotDigits, 0},
      // Fullwidth digits are no ASCII digits.
      {u"\uFF11", Status::NotDigits, 0},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's text.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    Decimal number = readDecimal(c.text);
    EXPECT_EQ(number.status, c.status);
    // Value is compared only for Read cases, so what readDecimal leaves in value after a failure
    // goes unchecked.
    if (c.status == Status::Read) {
      EXPECT_EQ(number.value, c.value);
    }
  }
}

}  // namespace
}  // namespace quarrow
