// The UTF-8 converters against a plain reference: the strict decoder must
// accept exactly well-formed UTF-8 and produce the same units, the strict
// encoder must refuse exactly unpaired surrogates, and the escaping pair must
// give back any bytes unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "text/utf.h"
#include "utf8_reference.h"

using quarrow::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::optional<std::u16string> decoded = quarrow::decodeUtf8Strict(bytes);
  std::optional<std::u16string> expected =
      quarrow::fuzz::referenceDecodeUtf8(bytes);
  require(decoded.has_value() == expected.has_value(),
          "strict decoder accepts exactly well-formed UTF-8");
  if (decoded) {
    require(*decoded == *expected, "strict decoder gives the reference units");
    std::optional<std::string> encoded = quarrow::encodeUtf8Strict(*decoded);
    require(encoded && *encoded == bytes,
            "well-formed UTF-8 round-trips through the strict pair");
  }

  std::u16string escaped = quarrow::decodeUtf8Escaped(bytes);
  require(quarrow::encodeUtf8Escaped(escaped) == bytes,
          "any bytes round-trip through the escaping pair");
  if (decoded) {
    require(escaped == *decoded,
            "the escaping decoder agrees with the strict one on UTF-8");
  }

  // The same bytes read as UTF-16 units, for the strict encoder.
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  std::optional<std::string> encoded = quarrow::encodeUtf8Strict(units);
  require(encoded.has_value() == quarrow::fuzz::isWellFormedUtf16(units),
          "strict encoder refuses exactly unpaired surrogates");
  if (encoded) {
    std::optional<std::u16string> back = quarrow::decodeUtf8Strict(*encoded);
    require(back && *back == units,
            "well-formed UTF-16 round-trips through the strict pair");
  }
  // Never fails; it only has to survive any units.
  (void)quarrow::encodeUtf8Escaped(units);
  return 0;
}
