#include "platform/file_system_rules_windows.h"

#include "platform/file_system_rules.h"
#include "platform/path.h"
#include "platform/path_rules_common.h"

namespace quarrow::platform::windows {
namespace {

// The root name of a device path: "\\?", "\\." or "\??".
constexpr std::size_t kDevicePrefixNameLength = 3;

}  // namespace

bool isNotFound(ErrorCode code) {
  switch (code) {
  case kErrorFileNotFound:
  case kErrorPathNotFound:
  case kErrorBadNetPath:
  case kErrorNetNameDeleted:
  case kErrorInvalidName:
  case kErrorDirectory:
    return true;
  default:
    return false;
  }
}

std::size_t creationRootLength(std::u16string_view path) {
  std::size_t root = path::windows::rules.rootLength(path);
  // A device path that names a drive: "\\?\C:\" is that drive's root, and
  // asking to create it would address the volume, not a directory.
  std::u16string_view rest = path.substr(root);
  if (rest.size() >= 3 && path::common::isDriveLetter(rest[0]) &&
      rest[1] == u':' && path::windows::rules.isSeparator(rest[2])) {
    root += 2;
    while (root < path.size() && path::windows::rules.isSeparator(path[root])) {
      ++root;
    }
  }
  return root;
}

std::vector<std::size_t> directoryPrefixLengths(std::u16string_view path) {
  return platform::directoryPrefixLengths(path, creationRootLength(path),
                                          path::common::kWindowsSyntax);
}

std::u16string win32FilePath(std::u16string_view path,
                             std::u16string_view fullPath) {
  if (path.size() < kExtendedFormLength) {
    return std::u16string(path);
  }
  // "\\?\", "\\.\" and "\??\" paths are device paths, in their final form.
  if (path::windows::rootNameLength(fullPath) == kDevicePrefixNameLength &&
      (fullPath[2] == u'?' || fullPath[2] == u'.')) {
    return std::u16string(fullPath);
  }
  bool leadingSeparators = fullPath.size() >= 2 &&
                           path::windows::rules.isSeparator(fullPath[0]) &&
                           path::windows::rules.isSeparator(fullPath[1]);
  if (leadingSeparators) {
    return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
  }
  return u"\\\\?\\" + std::u16string(fullPath);
}

}  // namespace quarrow::platform::windows
