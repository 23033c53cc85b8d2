#ifndef QUARROW_PLATFORM_POSIX_POSIX_CALLS_H_
#define QUARROW_PLATFORM_POSIX_POSIX_CALLS_H_

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/utf.h"

// What the POSIX layer's files share in calling the system.
namespace quarrow::platform::posix {

// A path's native bytes.
inline std::string nativePath(std::u16string_view path) {
  return encodeUtf8Escaped(path);
}

inline int descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

// Runs `call` again while it is interrupted by a signal.
template <typename Call>
auto retryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) {
      return result;
    }
  }
}

}  // namespace quarrow::platform::posix

#endif  // QUARROW_PLATFORM_POSIX_POSIX_CALLS_H_
