#ifndef QUARROW_ARCHIVE_HEADER_FRAME_H_
#define QUARROW_ARCHIVE_HEADER_FRAME_H_

#include <cstdint>

// The fixed fields at the start of an archive. The prefix holds its payload
// size (always 4) and the header frame size; the header frame starts with
// its payload size and the header text's length, then the text. All are
// unsigned 32-bit little-endian.
namespace quarrow {

inline constexpr std::uint32_t kFieldSize = 4;
inline constexpr std::uint32_t kPrefixSize = 2 * kFieldSize;
inline constexpr std::uint32_t kFrameFieldsSize = 2 * kFieldSize;
// The longest header text: the format's readers take its length as a
// signed 32-bit count, so a longer one counts as undecodable.
inline constexpr std::uint32_t kMaxHeaderTextLength = 0x7FFFFFFF;

// The header frame size that the 8 bytes of `prefix` give, after checking
// them against the archive's measured size: the frame must hold its own
// fields and fit in the archive after the prefix. Throws "Invalid ASAR
// header size".
std::uint32_t checkPrefix(const unsigned char* prefix,
                          std::uint64_t archiveSize);

// The header text length that the 8 bytes of `fields` give, after checking
// them against the header frame size. Throws "Invalid ASAR JSON header", and
// "ASAR header is not valid UTF-8" for an empty text or one too long to
// decode.
std::uint32_t checkFrameFields(const unsigned char* fields,
                               std::uint32_t frameSize);

}  // namespace quarrow

#endif  // QUARROW_ARCHIVE_HEADER_FRAME_H_
