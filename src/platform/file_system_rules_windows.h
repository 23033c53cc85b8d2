#ifndef QUARROW_PLATFORM_FILE_SYSTEM_RULES_WINDOWS_H_
#define QUARROW_PLATFORM_FILE_SYSTEM_RULES_WINDOWS_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

// The Windows file-system rules that are plain text and number rules. They
// need no Windows header, so the quick native build tests them too.
namespace quarrow::platform::windows {

inline constexpr ErrorCode kErrorFileNotFound = 2;
inline constexpr ErrorCode kErrorPathNotFound = 3;
inline constexpr ErrorCode kErrorBadNetPath = 53;
inline constexpr ErrorCode kErrorNetNameDeleted = 64;
inline constexpr ErrorCode kErrorInvalidName = 123;
inline constexpr ErrorCode kErrorAlreadyExists = 183;
inline constexpr ErrorCode kErrorDirectory = 267;

// True for the codes that mean nothing exists at a path: 2, 3, 53, 64, 123
// and 267.
bool isNotFound(ErrorCode code);

// The length of the part of `path` that createDirectories never creates: the
// root, and for a device path that names a drive ("\\?\C:\dir") also the
// drive designator and the separators after it.
std::size_t creationRootLength(std::u16string_view path);

// The lengths of the prefixes of `path` that createDirectories makes, in
// order, after its creation root.
std::vector<std::size_t> directoryPrefixLengths(std::u16string_view path);

// Paths of this many units or more reach the Win32 file calls in their
// extended form: the classic limits begin here (248 units for
// CreateDirectoryW, 260 for the other calls).
inline constexpr std::size_t kExtendedFormLength = 248;

// The form in which `path` reaches a Win32 file call. A path shorter than
// kExtendedFormLength goes as it is. A longer one goes as `fullPath`, the
// form GetFullPathNameW gives it, behind the "\\?\" prefix ("\\?\UNC\"
// in place of the leading separators of a UNC path), so that each name
// means what it means in a short path; a device path goes as it is.
std::u16string win32FilePath(std::u16string_view path,
                             std::u16string_view fullPath);

}  // namespace quarrow::platform::windows

#endif  // QUARROW_PLATFORM_FILE_SYSTEM_RULES_WINDOWS_H_
