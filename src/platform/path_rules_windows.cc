#include "platform/path.h"

namespace quarrow::path::windows {

// Placeholder until the Windows rules land.
bool isSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}
std::size_t rootNameLength(std::u16string_view) {
  return 0;
}
std::size_t rootLength(std::u16string_view) {
  return 0;
}
std::u16string appendPath(std::u16string_view left, std::u16string_view right) {
  return std::u16string(left) + u'\\' + std::u16string(right);
}
std::u16string parentPath(std::u16string_view path) {
  return std::u16string(path);
}
std::u16string extension(std::u16string_view) {
  return {};
}
std::u16string removeExtension(std::u16string_view path) {
  return std::u16string(path);
}
bool pathsEqual(std::u16string_view a, std::u16string_view b) {
  return a == b;
}

}  // namespace quarrow::path::windows
