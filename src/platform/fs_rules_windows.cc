#include "platform/fs_rules_windows.h"

#include "platform/fs_rules_common.h"
#include "platform/path.h"
#include "platform/path_rules_common.h"

namespace quarrow::platform::windows {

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
  std::size_t root = path::windows::rootLength(path);
  // A device path that names a drive: "\\?\C:\" is that drive's root, and
  // asking to create it would address the volume, not a directory.
  std::u16string_view rest = path.substr(root);
  if (rest.size() >= 3 && path::common::isDriveLetter(rest[0]) &&
      rest[1] == u':' && path::windows::isSeparator(rest[2])) {
    root += 2;
    while (root < path.size() && path::windows::isSeparator(path[root])) {
      ++root;
    }
  }
  return root;
}

std::vector<std::size_t> directoryPrefixLengths(std::u16string_view path) {
  return platform::directoryPrefixLengths(path, creationRootLength(path),
                                          path::common::kWindowsSyntax);
}

}  // namespace quarrow::platform::windows
