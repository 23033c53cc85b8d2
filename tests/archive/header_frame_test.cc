/*
 * Tests the two checks on an archive's opening bytes. checkPrefix reads a payload field and a
 * frame-size field, checks them against the file size measured at open, and returns the frame
 * size. checkFrameFields reads the frame's payload and text-length fields and returns the text
 * length. Each throws std::runtime_error with a fixed message, and most cases sit at the top of
 * the 32-bit range.
 */
#include "archive/header_frame.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/expect_throw_msg.h"

namespace quarrow {
namespace {

struct Fields {
  unsigned char bytes[8];
};

// Puts each number low byte first: fields(4, 20) gives 04 00 00 00 14 00 00 00.
Fields fields(std::uint32_t first, std::uint32_t second) {
  Fields result{};
  for (int i = 0; i < 4; ++i) {
    result.bytes[i] = static_cast<unsigned char>(first >> (8 * i));
    result.bytes[4 + i] = static_cast<unsigned char>(second >> (8 * i));
  }
  return result;
}

TEST(CheckPrefixTest, AMeasuredSizeUnderEightNeverPasses) {
  // As if the reads delivered more than the size measured at the open: a
  // /proc file, or one that grows while it is read.
  for (std::uint64_t size = 0; size < kPrefixSize; ++size) {
    for (std::uint32_t frame : {8u, 9u, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", frame " +
                   std::to_string(frame));
      EXPECT_THROW_MSG(checkPrefix(fields(4, frame).bytes, size),
                       std::runtime_error, "Invalid ASAR header size");
    }
  }
}

TEST(CheckPrefixTest, TheFrameMustFitAfterThePrefix) {
  EXPECT_EQ(checkPrefix(fields(4, 20).bytes, 28), 20u);
  // 0x100000007 is 8 + 0xFFFFFFFF, an exact fit that holds only if the sum is taken in 64 bits.
  EXPECT_EQ(checkPrefix(fields(4, 0xFFFFFFFFu).bytes, 0x100000007u),
            0xFFFFFFFFu);
  // The failing neighbours of the passing cases are one byte over, a frame of 7, a payload field
  // other than 4, and the largest frame one byte short.
  struct Case {
    std::uint32_t payload;
    std::uint32_t frame;
    std::uint64_t size;
  } cases[] = {
      {4, 21, 28},
      {4, 7, 28},
      {5, 20, 28},
      {4, 0xFFFFFFFFu, 0x100000006u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.payload) + " " + std::to_string(c.frame) +
                 " " + std::to_string(c.size));
    EXPECT_THROW_MSG(checkPrefix(fields(c.payload, c.frame).bytes, c.size),
                     std::runtime_error, "Invalid ASAR header size");
  }
}

TEST(CheckFrameFieldsTest, NoBoundWrapsNearTheTopOfTheRange) {
  constexpr std::uint32_t kTop = 0xFFFFFFFFu;
  constexpr char kInvalid[] = "Invalid ASAR JSON header";
  constexpr char kNotUtf8[] = "ASAR header is not valid UTF-8";
  // The rows hold the payload at the frame less 4 and the text at no more than the payload less 4,
  // each tried one step over near kTop; the kNotUtf8 rows clear both bounds and are refused only
  // on their text.
  struct Case {
    std::uint32_t payload;
    std::uint32_t text;
    std::uint32_t frame;
    const char* failure;  // none: the text length is the answer
  } cases[] = {
      {16, 12, 20, nullptr},
      {kTop - 4, 0x7FFFFFFF, kTop, nullptr},
      {kTop - 3, 0, kTop, kInvalid},
      {kTop, kTop, kTop, kInvalid},
      {kTop - 4, kTop - 7, kTop, kInvalid},
      {kTop - 4, kTop - 8, kTop, kNotUtf8},
      {3, 0, 20, kInvalid},
      {16, 13, 20, kInvalid},
      {16, 0, 20, kNotUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.payload) + " " + std::to_string(c.text) +
                 " " + std::to_string(c.frame));
    if (c.failure == nullptr) {
      EXPECT_EQ(checkFrameFields(fields(c.payload, c.text).bytes, c.frame),
                c.text);
    } else {
      EXPECT_THROW_MSG(
          checkFrameFields(fields(c.payload, c.text).bytes, c.frame),
          std::runtime_error, c.failure);
    }
  }
}

}  // namespace
}  // namespace quarrow
