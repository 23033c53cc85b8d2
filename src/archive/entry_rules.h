#ifndef QUARROW_ARCHIVE_ENTRY_RULES_H_
#define QUARROW_ARCHIVE_ENTRY_RULES_H_

#include <cstdint>
#include <string_view>

namespace quarrow {

class JsonValue;

// Reads a "size" or "offset" member (nullptr when absent) as an unsigned
// 64-bit number written in plain ASCII digits, as a String or a Number.
// Throws std::runtime_error "Missing or invalid numeric ASAR field",
// "Invalid numeric ASAR field" or "ASAR numeric field is too large".
std::uint64_t readNumericField(const JsonValue* field);

// Throws std::runtime_error "Unsafe or unsupported ASAR entry name" unless
// `name` is one plain path component: not empty, not "." or "..", and free
// of U+0000 and of / \ : < > " | ? *.
void checkEntryName(std::u16string_view name);

}  // namespace quarrow

#endif  // QUARROW_ARCHIVE_ENTRY_RULES_H_
