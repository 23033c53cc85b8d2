#ifndef QUARROW_PLATFORM_FILE_SYSTEM_RULES_H_
#define QUARROW_PLATFORM_FILE_SYSTEM_RULES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_rules_common.h"

// The file-system rules that POSIX and Windows share, with the platform's
// difference passed in.
namespace quarrow::platform {

// The lengths of the prefixes of `path` that createDirectories makes, in
// order, after the first `root` units, which it never creates: each adds one
// element, a run of separators and the name after it (or nothing, at the end
// of the path).
std::vector<std::size_t> directoryPrefixLengths(std::u16string_view path,
                                                std::size_t root,
                                                path::common::Syntax syntax);

// Folds the codes of the steps of createDirectories into its result: 0 when
// the last step succeeded, else the code of the most recent step outside the
// not-found family, else the last step's code. No step at all gives 0.
class DirectoryStepCodes {
 public:
  // `isNotFound` tells the platform's not-found family.
  explicit DirectoryStepCodes(bool (*isNotFound)(ErrorCode code))
      : isNotFound_(isNotFound) {}
  void add(ErrorCode code);
  ErrorCode result() const;

 private:
  bool (*isNotFound_)(ErrorCode code);
  ErrorCode last_ = 0;
  ErrorCode lastFound_ = 0;
};

// A system message without its trailing NUL, tab, line feed, carriage return
// and blank characters; "unknown error" when nothing is left.
std::string trimSystemMessage(std::string_view text);

}  // namespace quarrow::platform

#endif  // QUARROW_PLATFORM_FILE_SYSTEM_RULES_H_
