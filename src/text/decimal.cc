#include "text/decimal.h"

#include <limits>

namespace quarrow {

Decimal readDecimal(std::u16string_view text) {
  if (text.empty()) {
    return {Decimal::Status::NotDigits};
  }
  std::uint64_t value = 0;
  // Nineteen digits stay below 2^64 - 1, whatever they are: the common
  // case needs no test for size.
  constexpr std::size_t kDigitsThatFit = 19;
  if (text.size() <= kDigitsThatFit) {
    for (char16_t unit : text) {
      if (unit < u'0' || unit > u'9') {
        return {Decimal::Status::NotDigits};
      }
      value = value * 10 + static_cast<std::uint64_t>(unit - u'0');
    }
    return {Decimal::Status::Read, value};
  }
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char16_t unit : text) {
    if (unit < u'0' || unit > u'9') {
      return {Decimal::Status::NotDigits};
    }
    auto digit = static_cast<std::uint64_t>(unit - u'0');
    // Refuse before multiplying, so nothing ever wraps.
    if (value > (kMax - digit) / 10) {
      return {Decimal::Status::TooLarge};
    }
    value = value * 10 + digit;
  }
  return {Decimal::Status::Read, value};
}

}  // namespace quarrow
