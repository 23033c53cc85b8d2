#ifndef QUARROW_ARCHIVE_HEADER_CHECK_H_
#define QUARROW_ARCHIVE_HEADER_CHECK_H_

#include <cstdint>
#include <string_view>

namespace quarrow {

// Checks a header as extraction would, given its text in memory and the size
// of the data area behind it: UTF-8, JSON, the files table, and the whole walk
// with every check that needs no file data. Throws std::runtime_error with
// extraction's message for the first failure.
void checkHeaderText(std::string_view text, std::uint64_t dataAreaSize);

}  // namespace quarrow

#endif  // QUARROW_ARCHIVE_HEADER_CHECK_H_
