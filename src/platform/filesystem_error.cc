/*
 * Builds the exception that file-system failures throw, and two throwing wrappers over the
 * code-returning platform calls. The public constructor composes "<operation>: <system message>"
 * and passes it to the private one. That one hands the text to std::system_error with the code in
 * the system category, then extends a copy with the quoted paths to form what(). absolute and
 * isDirectory turn any nonzero platform code into an exception through throwIfFailed.
 */
#include "platform/filesystem_error.h"

#include <utility>

namespace quarrow {

filesystem_error::filesystem_error(std::string_view operation,
                                   platform::ErrorCode code,
                                   std::u16string path1, std::u16string path2)
    : filesystem_error(BaseText{std::string(operation) + ": " +
                                platform::systemMessage(code)},
                       code, std::move(path1), std::move(path2)) {}

filesystem_error::filesystem_error(const BaseText& base,
                                   platform::ErrorCode code,
                                   std::u16string path1, std::u16string path2)
    : std::system_error(std::error_code(code, std::system_category()),
                        base.text),
      path1_(std::move(path1)),
      path2_(std::move(path2)),
      message_(base.text) {
  message_ += ": \"";
  message_ += platform::narrowPathText(path1_);
  std::string second = platform::narrowPathText(path2_);
  // An empty second path leaves the message with one quoted path, for example absolute: <message>:
  // "a".
  if (!second.empty()) {
    message_ += "\", \"";
    message_ += second;
  }
  message_ += '"';
}

std::u16string absolute(const std::u16string& path) {
  std::u16string result;
  throwIfFailed("absolute", platform::absolutePath(path, result), path);
  return result;
}

bool isDirectory(const std::u16string& path) {
  bool result = false;
  throwIfFailed("status", platform::isDirectory(path, result), path);
  return result;
}

}  // namespace quarrow
