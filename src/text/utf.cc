#include "text/utf.h"

namespace quarrow {

// Placeholders until the converters land: ASCII only.
std::optional<std::u16string> decodeUtf8Strict(std::string_view bytes) {
  return decodeUtf8Escaped(bytes);
}
std::optional<std::string> encodeUtf8Strict(std::u16string_view text) {
  return encodeUtf8Escaped(text);
}
std::u16string decodeUtf8Escaped(std::string_view bytes) {
  std::u16string result;
  for (char c : bytes) {
    result.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return result;
}
std::string encodeUtf8Escaped(std::u16string_view text) {
  std::string result;
  for (char16_t c : text) {
    result.push_back(static_cast<char>(c));
  }
  return result;
}

}  // namespace quarrow
