#ifndef QUARROW_JSON_JSON_PARSER_H_
#define QUARROW_JSON_JSON_PARSER_H_

#include <cstdint>
#include <string>

#include "json/json_value.h"

namespace quarrow {

// Values nested inside more containers than this are refused.
inline constexpr std::uint32_t kMaxJsonDepth = 1024;

// Parses a whole document strictly, in one pass: one value of any kind with
// only whitespace around it. Throws std::runtime_error with "<message> at
// offset <position>" on the first error, the position in UTF-16 code units;
// anything after the value fails with "Trailing JSON data". The document
// keeps `text`, and keys and texts that need no decoding point into it.
JsonDocument parseJsonDocument(std::u16string text);

}  // namespace quarrow

#endif  // QUARROW_JSON_JSON_PARSER_H_
