#include "platform/fs_rules_windows.h"

#include "platform/path.h"

namespace quarrow::platform::windows {
namespace {

constexpr char kUnknownError[] = "unknown error";
// The root name of a device path: "\\?", "\\." or "\??".
constexpr std::size_t kDevicePrefixNameLength = 3;

bool isDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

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
  std::size_t root = path::windows::rootLength(path);
  // A device path that names a drive: "\\?\C:\" is that drive's root, and
  // asking to create it would address the volume, not a directory.
  std::u16string_view rest = path.substr(root);
  if (rest.size() >= 3 && isDriveLetter(rest[0]) && rest[1] == u':' &&
      path::windows::isSeparator(rest[2])) {
    root += 2;
    while (root < path.size() && path::windows::isSeparator(path[root])) {
      ++root;
    }
  }
  return root;
}

std::vector<std::size_t> directoryPrefixLengths(std::u16string_view path) {
  std::vector<std::size_t> lengths;
  std::size_t position = creationRootLength(path);
  while (position < path.size()) {
    while (position < path.size() &&
           path::windows::isSeparator(path[position])) {
      ++position;
    }
    while (position < path.size() &&
           !path::windows::isSeparator(path[position])) {
      ++position;
    }
    lengths.push_back(position);
  }
  return lengths;
}

void DirectoryStepCodes::add(ErrorCode code) {
  last_ = code;
  if (code != 0 && !isNotFound(code)) {
    lastFound_ = code;
  }
}

ErrorCode DirectoryStepCodes::result() const {
  if (last_ == 0) {
    return 0;
  }
  return lastFound_ != 0 ? lastFound_ : last_;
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
                           path::windows::isSeparator(fullPath[0]) &&
                           path::windows::isSeparator(fullPath[1]);
  if (leadingSeparators) {
    return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
  }
  return u"\\\\?\\" + std::u16string(fullPath);
}

std::string trimSystemMessage(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\0' || text[end - 1] == '\t' ||
                     text[end - 1] == '\n' || text[end - 1] == '\r' ||
                     text[end - 1] == ' ')) {
    --end;
  }
  return end == 0 ? std::string(kUnknownError)
                  : std::string(text.substr(0, end));
}

}  // namespace quarrow::platform::windows
