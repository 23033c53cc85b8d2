/*
 * Measures the root name of a Windows path, trying a drive designator first, then a device prefix,
 * then a server name.
 */
#include "platform/path.h"
#include "platform/path_rules_common.h"

namespace quarrow::path::windows {
namespace {

// A device prefix's root name is its first three characters ("\\?", "\??").
constexpr std::size_t kDevicePrefixNameLength = 3;

}  // namespace

std::size_t rootNameLength(std::u16string_view path) {
  if (path.size() >= 2 && common::isDriveLetter(path[0]) && path[1] == u':') {
    return 2;
  }
  if (path.size() >= 4 && rules.isSeparator(path[3])) {
    bool twoSeparators = rules.isSeparator(path[0]) &&
                         rules.isSeparator(path[1]) &&
                         (path[2] == u'?' || path[2] == u'.');
    bool twoQuestionMarks =
        rules.isSeparator(path[0]) && path[1] == u'?' && path[2] == u'?';
    if (twoSeparators || twoQuestionMarks) {
      return kDevicePrefixNameLength;
    }
  }
  // A server name runs from the two leading separators to the next one: "\\srv\share" gives 5.
  if (path.size() >= 3 && rules.isSeparator(path[0]) &&
      rules.isSeparator(path[1]) && !rules.isSeparator(path[2])) {
    std::size_t end = 3;
    while (end < path.size() && !rules.isSeparator(path[end])) {
      ++end;
    }
    return end;
  }
  return 0;
}

}  // namespace quarrow::path::windows
