/*
 * Forwards each platform-neutral path operation unchanged to the function of the same name in
 * path::windows, which holds the path rules for this platform.
 */
#include "platform/path.h"

namespace quarrow::path {

std::u16string appendPath(std::u16string_view left, std::u16string_view right) {
  return windows::appendPath(left, right);
}
std::u16string parentPath(std::u16string_view path) {
  return windows::parentPath(path);
}
std::u16string extension(std::u16string_view path) {
  return windows::extension(path);
}
std::u16string removeExtension(std::u16string_view path) {
  return windows::removeExtension(path);
}
bool pathsEqual(std::u16string_view a, std::u16string_view b) {
  return windows::pathsEqual(a, b);
}

}  // namespace quarrow::path
