/*
 * Checks RecordHasher, which is given a total length, then fed bytes in pieces of any size, and
 * whose finishRecord returns a JSON integrity record: the SHA-256 of everything, a block size of
 * 4194304 and one digest per block. expectedRecord builds the same record from platform::Sha256
 * alone. The tests compare the two over lengths on and around block boundaries, fed in piece sizes
 * that cut across them.
 */
#include "packer/integrity_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sha256.h"

namespace quarrow::packer {
namespace {

// Must match the blockSize that expectedRecord writes into the record text.
constexpr std::size_t kBlock = 4194304;
constexpr char kEmptyDigest[] =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr char kAbcDigest[] =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string hashOf(const char* data, std::size_t size) {
  platform::Sha256 hash;
  hash.update(data, size);
  return platform::hexDigest(hash.finish());
}

// The record worked out apart from the hasher: each block hashed on its own.
std::string expectedRecord(const std::string& content) {
  std::vector<std::string> blocks;
  for (std::size_t at = 0; at < content.size(); at += kBlock) {
    blocks.push_back(
        hashOf(content.data() + at, std::min(kBlock, content.size() - at)));
  }
  // A length that is a whole number of blocks, zero included, ends with one more entry, the digest
  // of no bytes: 0 bytes give one entry, kBlock bytes give two, and kBlock + 1 bytes give two with
  // no empty one.
  if (content.size() % kBlock == 0) {
    blocks.push_back(kEmptyDigest);
  }
  std::string record = R"({"algorithm":"SHA256","hash":")" +
                       hashOf(content.data(), content.size()) +
                       R"(","blockSize":4194304,"blocks":[)";
  // Quoted digests joined by commas, with none before the first.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    record += (i == 0 ? "\"" : ",\"") + blocks[i] + "\"";
  }
  return record + "]}";
}

// Bytes that differ from block to block, so that a block hashed at the
// wrong place shows.
std::string content(std::size_t size) {
  std::string text(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  return text;
}

TEST(RecordHasherTest, KnownRecords) {
  RecordHasher empty(0);
  EXPECT_EQ(empty.finishRecord(),
            std::string(R"({"algorithm":"SHA256","hash":")") + kEmptyDigest +
                R"(","blockSize":4194304,"blocks":[")" + kEmptyDigest +
                R"("]})");
  // Two updates for one three-byte block must give the same record as a single-block input.
  RecordHasher hasher(3);
  hasher.update("ab", 2);
  hasher.update("c", 1);
  EXPECT_EQ(hasher.finishRecord(),
            std::string(R"({"algorithm":"SHA256","hash":")") + kAbcDigest +
                R"(","blockSize":4194304,"blocks":[")" + kAbcDigest + R"("]})");
}

TEST(RecordHasherTest, BlocksFollowTheLengthWhateverThePieces) {
  const std::size_t lengths[] = {0,          1,          kBlock - 1,    kBlock,
                                 kBlock + 1, 2 * kBlock, 2 * kBlock + 5};
  // 4099 and kBlock - 3 do not divide kBlock, so updates straddle block boundaries; 3 * kBlock
  // exceeds every length and feeds all bytes in one update.
  const std::size_t pieces[] = {1, 4099, kBlock - 3, 3 * kBlock};
  const std::string all = content(3 * kBlock);
  for (std::size_t length : lengths) {
    const std::string text = all.substr(0, length);
    const std::string expected = expectedRecord(text);
    for (std::size_t piece : pieces) {
      if (piece == 1 && length > 65536) {
        continue;  // one byte at a time is slow and shows nothing more
      }
      SCOPED_TRACE(std::to_string(length) + " bytes in pieces of " +
                   std::to_string(piece));
      RecordHasher hasher(length);
      for (std::size_t at = 0; at < length; at += piece) {
        hasher.update(text.data() + at, std::min(piece, length - at));
      }
      EXPECT_EQ(hasher.finishRecord(), expected);
    }
  }
}

TEST(RecordHasherTest, HexDigestIsLowerCase) {
  platform::Sha256::Digest digest{};
  digest[0] = 0xAB;
  digest[1] = 0x0F;
  digest[31] = 0xF0;
  EXPECT_EQ(platform::hexDigest(digest), "ab0f" + std::string(58, '0') + "f0");
}

}  // namespace
}  // namespace quarrow::packer
