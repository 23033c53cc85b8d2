#include "platform/path.h"
#include "platform/path_rules_common.h"

namespace quarrow::path::windows {
namespace {

// A device prefix's root name is its first three characters ("\\?", "\??").
constexpr std::size_t kDevicePrefixNameLength = 3;

bool isDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDriveDesignator(std::u16string_view path) {
  return path.size() == 2 && isDriveLetter(path[0]) && path[1] == u':';
}

// Where the last name begins: after the last separator, never inside the
// root.
std::size_t lastNameStart(std::u16string_view path) {
  std::size_t root = rootLength(path);
  std::size_t start = path.size();
  while (start > root && !isSeparator(path[start - 1])) {
    --start;
  }
  return start;
}

// The last name up to its first ':', which starts an alternate data stream
// name rather than continuing the file name.
std::u16string_view lastNameBeforeColon(std::u16string_view path) {
  std::u16string_view name = path.substr(lastNameStart(path));
  return name.substr(0, name.find(u':'));
}

}  // namespace

bool isSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

std::size_t rootNameLength(std::u16string_view path) {
  if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':') {
    return 2;
  }
  if (path.size() >= 4 && isSeparator(path[3])) {
    bool twoSeparators = isSeparator(path[0]) && isSeparator(path[1]) &&
                         (path[2] == u'?' || path[2] == u'.');
    bool twoQuestionMarks =
        isSeparator(path[0]) && path[1] == u'?' && path[2] == u'?';
    if (twoSeparators || twoQuestionMarks) {
      return kDevicePrefixNameLength;
    }
  }
  if (path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) &&
      !isSeparator(path[2])) {
    std::size_t end = 3;
    while (end < path.size() && !isSeparator(path[end])) {
      ++end;
    }
    return end;
  }
  return 0;
}

std::size_t rootLength(std::u16string_view path) {
  std::size_t length = rootNameLength(path);
  while (length < path.size() && isSeparator(path[length])) {
    ++length;
  }
  return length;
}

std::u16string appendPath(std::u16string_view left, std::u16string_view right) {
  std::u16string result;
  // One allocation: the walk joins a path for every entry.
  result.reserve(left.size() + 1 + right.size());
  result.append(left);
  if (!left.empty() && !isSeparator(left.back()) && !isDriveDesignator(left)) {
    result.push_back(u'\\');
  }
  result.append(right);
  return result;
}

std::u16string parentPath(std::u16string_view path) {
  std::size_t root = rootLength(path);
  std::size_t end = lastNameStart(path);
  while (end > root && isSeparator(path[end - 1])) {
    --end;
  }
  return std::u16string(path.substr(0, end));
}

std::u16string extension(std::u16string_view path) {
  std::u16string_view name = lastNameBeforeColon(path);
  if (name == u"." || name == u"..") {
    return {};
  }
  std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) {
    return {};
  }
  return std::u16string(name.substr(dot));
}

std::u16string removeExtension(std::u16string_view path) {
  std::size_t start = lastNameStart(path);
  std::u16string_view name = lastNameBeforeColon(path);
  std::size_t extensionSize = extension(path).size();
  if (extensionSize > 0 || name.size() < path.size() - start) {
    // Either way the cut is at the end of the name before its ':'.
    return std::u16string(path.substr(0, start + name.size() - extensionSize));
  }
  return std::u16string(path);
}

bool pathsEqual(std::u16string_view a, std::u16string_view b) {
  std::size_t aName = rootNameLength(a);
  std::size_t bName = rootNameLength(b);
  if (a.substr(0, aName) != b.substr(0, bName)) {
    return false;
  }
  std::size_t aRoot = rootLength(a);
  std::size_t bRoot = rootLength(b);
  if ((aRoot > aName) != (bRoot > bName)) {
    return false;
  }
  return equalWithSeparatorRuns(a.substr(aRoot), b.substr(bRoot), isSeparator);
}

}  // namespace quarrow::path::windows
