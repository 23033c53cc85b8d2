/*
 * Writes an ArchiveBytes as four little-endian 32-bit fields, then header text, padding and data;
 * each field takes its override when one is set.
 */
#include "support/archive_builder.h"

namespace quarrow::test {
namespace {

void appendU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFFu));
  }
}

}  // namespace

std::string ArchiveBytes::build() const {
  // A 5-byte header gets (4 - 1) % 4 = 3 zero bytes; the outer % 4 makes a 4-byte header get none.
  std::string pad =
      padding.value_or(std::string((4 - header.size() % 4) % 4, '\0'));
  auto payload = static_cast<std::uint32_t>(4 + header.size() + pad.size());
  std::string out;
  appendU32(out, prefixSize.value_or(4));
  appendU32(out, frameSize.value_or(4 + payload));
  appendU32(out, payloadSize.value_or(payload));
  appendU32(out,
            textLength.value_or(static_cast<std::uint32_t>(header.size())));
  out += header;
  out += pad;
  out += data;
  return out;
}

}  // namespace quarrow::test
