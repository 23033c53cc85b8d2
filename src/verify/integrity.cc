/*
 * Checks a JSON integrity record and compares streamed content against it. judgeRecord turns the
 * object into an IntegrityRecord (a SHA-256 of the whole content and, optionally, a block size
 * with one digest per block) or into a message naming the first problem found. hasherFor builds a
 * ContentHasher for the record and the expected size, and the content is fed through update in
 * order. compareContent then finishes the hasher once and checks, in turn, the block count, the
 * whole hash and each listed block digest.
 */
#include "verify/integrity.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "text/decimal.h"
#include "text/utf.h"

namespace quarrow {
namespace {

// Two hex digits a byte; either case.
std::optional<platform::Sha256::Digest> parseDigest(const JsonValue* value) {
  // A missing member reaches here as null and is refused just like a value of the wrong kind or
  // length.
  if (value == nullptr || value->kind() != JsonKind::String ||
      value->text().size() != 2 * platform::Sha256::kDigestSize) {
    return std::nullopt;
  }
  platform::Sha256::Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    int high = hexDigitValue(value->text()[2 * i]);
    int low = hexDigitValue(value->text()[2 * i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    // The first digit of each pair is the high nibble: "a7" gives 10 << 4 | 7 = 0xA7.
    digest[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return digest;
}

// A Number written as digits only and not 0; a value past 2^64 - 1 counts
// as 2^64 - 1, which no file reaches.
std::optional<std::uint64_t> parseBlockSize(const JsonValue& value) {
  if (value.kind() != JsonKind::Number) {
    return std::nullopt;
  }
  Decimal number = readDecimal(value.text());
  switch (number.status) {
  case Decimal::Status::Read:
    break;
  case Decimal::Status::NotDigits:
    return std::nullopt;
  // Clamping keeps an oversized record valid: a size of twenty nines becomes 2^64 - 1, so
  // pieceCount gives 1 for any non-empty size.
  case Decimal::Status::TooLarge:
    return std::numeric_limits<std::uint64_t>::max();
  }
  if (number.value == 0) {
    return std::nullopt;
  }
  return number.value;
}

// How many pieces of `blockSize` make `size` bytes, the last one shorter.
std::uint64_t pieceCount(std::uint64_t size, std::uint64_t blockSize) {
  // Rounds up: 10 bytes in blocks of 4 gives 2 + 1 = 3 pieces, while 8 bytes gives exactly 2.
  return size / blockSize + (size % blockSize != 0 ? 1 : 0);
}

}  // namespace

std::variant<IntegrityRecord, std::string> judgeRecord(
    const JsonValue& integrity) {
  if (integrity.kind() != JsonKind::Object) {
    return "integrity is not an object";
  }
  const JsonValue* algorithm = integrity.findMember(u"algorithm");
  if (algorithm == nullptr || algorithm->kind() != JsonKind::String) {
    return "algorithm is not a string";
  }
  if (algorithm->text() != u"SHA256") {
    return "unsupported algorithm \"" + encodeUtf8Shown(algorithm->text()) +
           "\"";
  }
  IntegrityRecord record;
  std::optional<platform::Sha256::Digest> hash =
      parseDigest(integrity.findMember(u"hash"));
  if (!hash) {
    return "hash is not 64 hex digits";
  }
  record.hash = *hash;
  const JsonValue* blockSize = integrity.findMember(u"blockSize");
  const JsonValue* blocks = integrity.findMember(u"blocks");
  // blockSize and blocks come together or not at all; with neither, record.blocks stays empty and
  // only the whole hash is compared.
  if (blockSize != nullptr && blocks == nullptr) {
    return "blockSize without blocks";
  }
  if (blocks != nullptr && blockSize == nullptr) {
    return "blocks without blockSize";
  }
  if (blockSize == nullptr) {
    return record;
  }
  record.blockSize = parseBlockSize(*blockSize);
  if (!record.blockSize) {
    return "blockSize is not a positive whole number";
  }
  if (blocks->kind() != JsonKind::Array) {
    return "blocks is not a list of 64 hex digits";
  }
  for (const JsonValue& block : blocks->elements()) {
    std::optional<platform::Sha256::Digest> digest = parseDigest(&block);
    if (!digest) {
      return "blocks is not a list of 64 hex digits";
    }
    record.blocks.push_back(*digest);
  }
  return record;
}

// singleBlock_ covers a blockSize of 0 (no blocks) and content no larger than one block. In both
// cases the block digest equals the whole digest, so block_ is never fed.
ContentHasher::ContentHasher(std::uint64_t size, std::uint64_t blockSize)
    : size_(size),
      blockSize_(blockSize),
      singleBlock_(blockSize == 0 || size <= blockSize) {}

void ContentHasher::update(const char* data, std::size_t count) {
  whole_.update(data, count);
  done_ += count;
  if (singleBlock_) {
    return;
  }
  // Splits each chunk at block edges. With size 10, blocks of 4 and two chunks of 3, the second
  // chunk gives 1 byte that completes block one, then 2 bytes that start block two.
  while (count > 0) {
    auto piece = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, blockSize_ - inBlock_));
    block_.update(data, piece);
    inBlock_ += piece;
    data += piece;
    count -= piece;
    // The done_ == size_ test closes a shorter last block once the final byte arrives.
    if (inBlock_ == blockSize_ || (count == 0 && done_ == size_)) {
      blockDigests_.push_back(block_.finish());
      inBlock_ = 0;
    }
  }
}

platform::Sha256::Digest ContentHasher::finishWhole() {
  platform::Sha256::Digest digest = whole_.finish();
  // One piece, or none: the whole hash serves for it too.
  if (singleBlock_ && size_ > 0) {
    blockDigests_.push_back(digest);
  }
  return digest;
}

ContentHasher hasherFor(const IntegrityRecord& record, std::uint64_t size) {
  return ContentHasher(size, record.blockSize.value_or(0));
}

Comparison compareContent(const IntegrityRecord& record, ContentHasher& hasher,
                          std::uint64_t size) {
  const platform::Sha256::Digest wholeDigest = hasher.finishWhole();
  // Read after finishWhole, so that a single block's digest is already in the list.
  std::vector<platform::Sha256::Digest> blockDigests = hasher.blocks();
  if (record.blockSize) {
    const std::uint64_t blockSize = *record.blockSize;
    const std::uint64_t expected = pieceCount(size, blockSize);
    const std::uint64_t listed = record.blocks.size();
    // Packers differ on an exact multiple: some add the hash of no bytes.
    const bool trailingEmpty = size % blockSize == 0 && listed == expected + 1;
    if (listed != expected && !trailingEmpty) {
      return {false, std::to_string(listed) + " blocks listed, " +
                         std::to_string(expected) + " expected"};
    }
    if (trailingEmpty) {
      blockDigests.push_back(hasher.digestOfNothing());
    }
  }
  // The whole hash is compared before any block, so when both differ the message is "hash
  // differs".
  if (wholeDigest != record.hash) {
    return {false, "hash differs"};
  }
  for (std::size_t i = 0; i < record.blocks.size(); ++i) {
    if (blockDigests[i] != record.blocks[i]) {
      // Blocks are numbered from 1 in the message.
      return {false, "block " + std::to_string(i + 1) + " of " +
                         std::to_string(record.blocks.size()) + " differs"};
    }
  }
  return {true, {}};
}

}  // namespace quarrow
