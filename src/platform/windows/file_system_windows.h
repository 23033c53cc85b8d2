#ifndef QUARROW_PLATFORM_WINDOWS_FILE_SYSTEM_WINDOWS_H_
#define QUARROW_PLATFORM_WINDOWS_FILE_SYSTEM_WINDOWS_H_

#include <string>
#include <string_view>

// Pieces of the Windows file-system layer that its tests reach directly.
namespace quarrow::platform::windows {

// `text` in the code page `codePage`, with no best-fit mapping when the code
// page allows that flag, and without flags when it refuses it. A character
// the code page lacks becomes the code page's default character. Empty when
// the code page cannot convert at all.
std::string narrowText(std::u16string_view text, unsigned int codePage);

}  // namespace quarrow::platform::windows

#endif  // QUARROW_PLATFORM_WINDOWS_FILE_SYSTEM_WINDOWS_H_
