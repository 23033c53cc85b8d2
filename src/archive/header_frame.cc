#include "archive/header_frame.h"

#include <stdexcept>

namespace quarrow {
namespace {

constexpr char kInvalidHeaderSize[] = "Invalid ASAR header size";
constexpr char kInvalidJsonHeader[] = "Invalid ASAR JSON header";
constexpr char kNotUtf8[] = "ASAR header is not valid UTF-8";

constexpr std::uint32_t kPrefixPayloadSize = kFieldSize;

std::uint32_t decodeFixed32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) |
         (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace

std::uint32_t checkPrefix(const unsigned char* prefix,
                          std::uint64_t archiveSize) {
  std::uint32_t frameSize = decodeFixed32(prefix + kFieldSize);
  // Sums in 64 bits: none can wrap, whatever size was measured.
  if (decodeFixed32(prefix) != kPrefixPayloadSize ||
      frameSize < kFrameFieldsSize ||
      std::uint64_t{kPrefixSize} + frameSize > archiveSize) {
    throw std::runtime_error(kInvalidHeaderSize);
  }
  return frameSize;
}

std::uint32_t checkFrameFields(const unsigned char* fields,
                               std::uint32_t frameSize) {
  std::uint64_t payloadSize = decodeFixed32(fields);
  std::uint64_t textLength = decodeFixed32(fields + kFieldSize);
  // The payload starts after its own size field, inside the frame; the
  // text starts after both fields, inside the payload and the frame.
  if (payloadSize < kFieldSize || kFieldSize + payloadSize > frameSize ||
      kFieldSize + textLength > payloadSize ||
      kFrameFieldsSize + textLength > frameSize) {
    throw std::runtime_error(kInvalidJsonHeader);
  }
  if (textLength == 0 || textLength > kMaxHeaderTextLength) {
    throw std::runtime_error(kNotUtf8);
  }
  return static_cast<std::uint32_t>(textLength);
}

}  // namespace quarrow
