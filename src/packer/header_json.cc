#include "packer/header_json.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace quarrow::packer {
namespace {

// UTF-8 bytes compare as their code points do. UTF-16 differs from that
// only in putting U+E000..U+FFFF (lead bytes EE, EF) after U+10000 and above
// (lead bytes F0..F4), whose leading surrogates are D800..DBFF; every other
// pair of characters compares alike. So moving EE and EF above every byte
// gives UTF-16 order by comparing bytes; in well-formed text two differing
// bytes at the same place are both lead bytes or both continuation bytes.
unsigned weight(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte == 0xEE || byte == 0xEF ? byte + 0x100u : byte;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '"':
      out.append("\\\"");
      break;
    case '\\':
      out.append("\\\\");
      break;
    case '\b':
      out.append("\\b");
      break;
    case '\f':
      out.append("\\f");
      break;
    case '\n':
      out.append("\\n");
      break;
    case '\r':
      out.append("\\r");
      break;
    case '\t':
      out.append("\\t");
      break;
    default:
      if (byte < 0x20) {
        out.append("\\u00");
        out.push_back(kHexDigits[byte >> 4]);
        out.push_back(kHexDigits[byte & 0xF]);
      } else {
        out.push_back(c);
      }
    }
  }
  out.push_back('"');
}

bool utf16Less(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t at = 0; at < common; ++at) {
    if (a[at] != b[at]) {
      return weight(a[at]) < weight(b[at]);
    }
  }
  return a.size() < b.size();
}

}  // namespace quarrow::packer
