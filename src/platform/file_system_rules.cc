/*
 * Shared helpers for both platforms: splitting a path into the prefixes that createDirectories
 * makes, folding the error codes of its steps into one result, and trimming system messages.
 */
#include "platform/file_system_rules.h"

namespace quarrow::platform {
namespace {

constexpr char kUnknownError[] = "unknown error";

}  // namespace

// For "/a//b/" with root 1, the result is {2, 5, 6}: "/a", "/a//b", then the trailing separator
// alone as a last element.
std::vector<std::size_t> directoryPrefixLengths(std::u16string_view path,
                                                std::size_t root,
                                                path::common::Syntax syntax) {
  std::vector<std::size_t> lengths;
  std::size_t position = root;
  while (position < path.size()) {
    while (position < path.size() &&
           path::common::isSeparator(path[position], syntax)) {
      ++position;
    }
    while (position < path.size() &&
           !path::common::isSeparator(path[position], syntax)) {
      ++position;
    }
    lengths.push_back(position);
  }
  return lengths;
}

void DirectoryStepCodes::add(ErrorCode code) {
  last_ = code;
  // A not-found code usually follows an earlier step's failure, so the earlier, more telling code
  // is kept instead.
  if (code != 0 && !isNotFound_(code)) {
    lastFound_ = code;
  }
}

ErrorCode DirectoryStepCodes::result() const {
  if (last_ == 0) {
    return 0;
  }
  return lastFound_ != 0 ? lastFound_ : last_;
}

// An empty or all-blank message gives "unknown error" rather than an empty string.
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

}  // namespace quarrow::platform
