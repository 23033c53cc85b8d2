#ifndef QUARROW_TESTS_SUPPORT_ARCHIVE_BUILDER_H_
#define QUARROW_TESTS_SUPPORT_ARCHIVE_BUILDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::test {

// The bytes of an archive: the 8-byte prefix, the header frame and the data
// area. Every frame field can be overridden to make a malformed archive; an
// override changes only the number written, never the layout.
struct ArchiveBytes {
  std::string header;  // the header text, UTF-8 bytes as they are
  std::string data;    // the data area
  std::optional<std::uint32_t> prefixSize;   // default 4
  std::optional<std::uint32_t> frameSize;    // default 4 + payload size
  std::optional<std::uint32_t> payloadSize;  // default 4 + text + padding
  std::optional<std::uint32_t> textLength;   // default the header's length
  // Bytes after the text inside the frame; default zeros up to a multiple of 4.
  std::optional<std::string> padding;

  std::string build() const;
};

// A well-formed archive with `header` as its text and `data` as its data area.
inline std::string makeArchive(std::string header, std::string data = {}) {
  ArchiveBytes bytes;
  bytes.header = std::move(header);
  bytes.data = std::move(data);
  return bytes.build();
}

}  // namespace quarrow::test

#endif  // QUARROW_TESTS_SUPPORT_ARCHIVE_BUILDER_H_
