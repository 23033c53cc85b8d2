#ifndef QUARROW_TEXT_DECIMAL_H_
#define QUARROW_TEXT_DECIMAL_H_

#include <cstdint>
#include <string_view>

namespace quarrow {

// A number written in plain ASCII digits, read into 64 bits.
struct Decimal {
  enum class Status { Read, NotDigits, TooLarge };
  Status status;
  // Read: the number.
  std::uint64_t value = 0;
};

// Reads `text` as ASCII digits only (no sign, no blank; leading zeros are
// fine). Empty text is NotDigits; a number past 2^64 - 1 is TooLarge,
// found before anything could wrap.
Decimal readDecimal(std::u16string_view text);

}  // namespace quarrow

#endif  // QUARROW_TEXT_DECIMAL_H_
