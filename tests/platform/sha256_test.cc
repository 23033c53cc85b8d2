/*
 * Checks the SHA-256 class against fixed digests for an empty input, a three-byte input and a
 * million-byte input, reusing one object after each finish(). It also checks that feeding the
 * input in pieces gives the same digest as a single update.
 */
#include "platform/sha256.h"

#include <string>

#include <gtest/gtest.h>

namespace quarrow::platform {
namespace {

// Each byte becomes two lowercase digits, high nibble first; for example, byte 0xB8 gives "b8".
std::string hex(const Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

TEST(Sha256Test, KnownAnswers) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  Sha256 hash;
  for (const Case& c : cases) {
    hash.update(c.input.data(), c.input.size());
    // finish() starts the next digest afresh.
    EXPECT_EQ(hex(hash.finish()), c.digest) << c.input.size();
  }
}

TEST(Sha256Test, PiecesMakeTheSameDigestAsTheWhole) {
  const std::string input(100003, 'q');
  Sha256 whole;
  whole.update(input.data(), input.size());
  Sha256 pieces;
  // 100003 bytes split into 24 pieces of 4097 and a last piece of 1675; 4097 is not a multiple of
  // the 64-byte block, so the pieces cross block edges.
  for (std::size_t at = 0; at < input.size(); at += 4097) {
    pieces.update(input.data() + at,
                  std::min<std::size_t>(4097, input.size() - at));
  }
  EXPECT_EQ(pieces.finish(), whole.finish());
}

}  // namespace
}  // namespace quarrow::platform
