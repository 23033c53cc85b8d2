#include "platform/path.h"
#include "platform/path_rules_common.h"

namespace quarrow::path::windows {
namespace {

constexpr common::Syntax kSyntax = common::kWindowsSyntax;

// A device prefix's root name is its first three characters ("\\?", "\??").
constexpr std::size_t kDevicePrefixNameLength = 3;

}  // namespace

bool isSeparator(char16_t c) {
  return common::isSeparator(c, kSyntax);
}

std::size_t rootNameLength(std::u16string_view path) {
  if (path.size() >= 2 && common::isDriveLetter(path[0]) && path[1] == u':') {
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
  return common::appendPath(left, right, kSyntax);
}

std::u16string parentPath(std::u16string_view path) {
  return common::parentPath(path, rootLength(path), kSyntax);
}

std::u16string extension(std::u16string_view path) {
  return common::extension(path, rootLength(path), kSyntax);
}

std::u16string removeExtension(std::u16string_view path) {
  return common::removeExtension(path, rootLength(path), kSyntax);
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
  return common::equalWithSeparatorRuns(a.substr(aRoot), b.substr(bRoot),
                                        kSyntax);
}

}  // namespace quarrow::path::windows
