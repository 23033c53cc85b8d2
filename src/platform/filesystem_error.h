#ifndef QUARROW_PLATFORM_FILESYSTEM_ERROR_H_
#define QUARROW_PLATFORM_FILESYSTEM_ERROR_H_

#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_system.h"

namespace quarrow {

// A failed file-system call: the operation, the system's message and the
// paths involved. what() reads
//   <operation>: <system message>: "<path1>"[, "<path2>"]
// where the second path appears only when its text is not empty.
class filesystem_error : public std::system_error {
 public:
  filesystem_error(std::string_view operation, platform::ErrorCode code,
                   std::u16string path1, std::u16string path2 = {});

  const char* what() const noexcept override { return message_.c_str(); }
  const std::u16string& path1() const { return path1_; }
  const std::u16string& path2() const { return path2_; }

 private:
  // "<operation>: <system message>", the text of the system_error part.
  struct BaseText {
    std::string text;
  };
  filesystem_error(const BaseText& base, platform::ErrorCode code,
                   std::u16string path1, std::u16string path2);

  std::u16string path1_;
  std::u16string path2_;
  std::string message_;
};

// Throws filesystem_error for `operation`, `code` and the paths when `code`
// reports a failure (is not 0).
inline void throwIfFailed(std::string_view operation, platform::ErrorCode code,
                          const std::u16string& path1,
                          const std::u16string& path2 = {}) {
  if (code != 0) {
    throw filesystem_error(operation, code, path1, path2);
  }
}

// The absolute form of `path`; the empty path stays empty. Throws
// filesystem_error "absolute".
std::u16string absolute(const std::u16string& path);

// Whether `path` names a directory, links followed; false when nothing is
// there. Throws filesystem_error "status" on any other error.
bool isDirectory(const std::u16string& path);

}  // namespace quarrow

#endif  // QUARROW_PLATFORM_FILESYSTEM_ERROR_H_
