#ifndef QUARROW_PLATFORM_WINDOWS_WIN32_CALLS_H_
#define QUARROW_PLATFORM_WINDOWS_WIN32_CALLS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/file_system_rules_windows.h"

// What the Windows layer's files share in calling Win32. Include after
// <windows.h>.
namespace quarrow::platform::windows {

inline std::wstring wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

// `path` in the form that the Win32 file calls take at any length. Messages
// go on showing the path as it was formed.
inline std::wstring callPath(std::u16string_view path) {
  std::u16string fullPath;
  if (path.size() >= kExtendedFormLength && absolutePath(path, fullPath) == 0) {
    return wide(win32FilePath(path, fullPath));
  }
  return wide(path);
}

inline ErrorCode lastError() {
  return static_cast<ErrorCode>(GetLastError());
}

inline HANDLE toHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace quarrow::platform::windows

#endif  // QUARROW_PLATFORM_WINDOWS_WIN32_CALLS_H_
