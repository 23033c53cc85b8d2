#ifndef QUARROW_PACKER_HEADER_JSON_H_
#define QUARROW_PACKER_HEADER_JSON_H_

#include <string>
#include <string_view>

namespace quarrow::packer {

// Appends `text` (UTF-8) as a JSON string with its quotes: '"' and '\'
// escaped, \b \f \n \r \t for those five, \u00xx (lower-case hex) for the
// other characters below U+0020, and every other byte as it is.
void appendJsonString(std::string& out, std::string_view text);

// Whether `a` comes before `b` when both are compared as sequences of UTF-16
// code units, each an unsigned number: the order the reader keeps keys in.
// It differs from byte order in one place: a character above U+FFFF sorts
// before U+E000..U+FFFF. Meant for well-formed UTF-8; on any other bytes it
// is still a strict total order, so a sort never misbehaves.
bool utf16Less(std::string_view a, std::string_view b);

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_HEADER_JSON_H_
