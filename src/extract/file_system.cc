/*
 * Turns platform error codes into exceptions for extraction. absolute and isDirectory throw
 * filesystem_error when their platform call fails, while create_directories and copy_file hand the
 * platform result back for the caller to judge.
 */
#include "extract/file_system.h"

#include <utility>

namespace quarrow {
namespace {

// Example: operation "status" gives "status: " followed by the system's message for code.
std::string baseText(std::string_view operation, platform::ErrorCode code) {
  std::string text(operation);
  text += ": ";
  text += platform::systemMessage(code);
  return text;
}

}  // namespace

filesystem_error::filesystem_error(std::string_view operation,
                                   platform::ErrorCode code,
                                   std::u16string path1, std::u16string path2)
    : std::system_error(std::error_code(code, std::system_category()),
                        baseText(operation, code)),
      path1_(std::move(path1)),
      path2_(std::move(path2)) {
  // message_ extends the base text with the paths in quotes, as in status: <message>: "a"; a
  // second path is added only when its narrowed text is not empty.
  message_ = baseText(operation, code);
  message_ += ": \"";
  message_ += platform::narrowPathText(path1_);
  std::string second = platform::narrowPathText(path2_);
  if (!second.empty()) {
    message_ += "\", \"";
    message_ += second;
  }
  message_ += '"';
}

std::u16string absolute(const std::u16string& path) {
  std::u16string result;
  if (platform::ErrorCode code = platform::absolutePath(path, result);
      code != 0) {
    throw filesystem_error("absolute", code, path);
  }
  return result;
}

bool isDirectory(const std::u16string& path) {
  bool result = false;
  if (platform::ErrorCode code = platform::isDirectory(path, result);
      code != 0) {
    throw filesystem_error("status", code, path);
  }
  return result;
}

platform::ErrorCode create_directories(const std::u16string& path) {
  return platform::createDirectories(path);
}

platform::CopyResult copy_file(const std::u16string& source,
                               const std::u16string& target,
                               const platform::FileIdentity& protectedFile) {
  return platform::copyFile(source, target, protectedFile);
}

}  // namespace quarrow
