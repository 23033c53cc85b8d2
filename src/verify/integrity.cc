#include "verify/integrity.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "text/utf.h"

namespace quarrow {
namespace {

// Two hex digits a byte; either case.
std::optional<platform::Sha256::Digest> parseDigest(const JsonValue* value) {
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
    digest[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return digest;
}

// A Number written as digits only and not 0; a value past 2^64 - 1 counts
// as 2^64 - 1, which no file reaches.
std::optional<std::uint64_t> parseBlockSize(const JsonValue& value) {
  if (value.kind() != JsonKind::Number || value.text().empty()) {
    return std::nullopt;
  }
  std::uint64_t result = 0;
  for (char16_t c : value.text()) {
    if (c < u'0' || c > u'9') {
      return std::nullopt;
    }
    std::uint64_t digit = c - u'0';
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    result = result > (kMax - digit) / 10 ? kMax : result * 10 + digit;
  }
  if (result == 0) {
    return std::nullopt;
  }
  return result;
}

// How many pieces of `blockSize` make `size` bytes, the last one shorter.
std::uint64_t pieceCount(std::uint64_t size, std::uint64_t blockSize) {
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

Comparison compareContent(const IntegrityRecord& record, std::uint64_t size,
                          const ContentReader& read, char* buffer,
                          std::size_t bufferSize) {
  const std::uint64_t blockSize =
      record.blockSize.value_or(std::numeric_limits<std::uint64_t>::max());
  // One block, or none: the whole hash serves for it too.
  const bool singleBlock = size <= blockSize;
  platform::Sha256 whole;
  platform::Sha256 block;
  std::vector<platform::Sha256::Digest> blockDigests;
  std::uint64_t inBlock = 0;
  for (std::uint64_t done = 0; done < size;) {
    auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(
        {size - done, bufferSize, blockSize - inBlock}));
    if (read(done, buffer, piece) != piece) {
      return {Comparison::Outcome::EndedEarly, {}};
    }
    whole.update(buffer, piece);
    if (!singleBlock) {
      block.update(buffer, piece);
      inBlock += piece;
      if (inBlock == blockSize || done + piece == size) {
        blockDigests.push_back(block.finish());
        inBlock = 0;
      }
    }
    done += piece;
  }
  const platform::Sha256::Digest wholeDigest = whole.finish();
  if (singleBlock && size > 0) {
    blockDigests.push_back(wholeDigest);
  }

  if (record.blockSize) {
    const std::uint64_t expected = pieceCount(size, blockSize);
    const std::uint64_t listed = record.blocks.size();
    // Packers differ on an exact multiple: some add the hash of no bytes.
    const bool trailingEmpty = size % blockSize == 0 && listed == expected + 1;
    if (listed != expected && !trailingEmpty) {
      return {Comparison::Outcome::Differs,
              std::to_string(listed) + " blocks listed, " +
                  std::to_string(expected) + " expected"};
    }
    if (trailingEmpty) {
      blockDigests.push_back(block.finish());
    }
  }
  if (wholeDigest != record.hash) {
    return {Comparison::Outcome::Differs, "hash differs"};
  }
  for (std::size_t i = 0; i < record.blocks.size(); ++i) {
    if (blockDigests[i] != record.blocks[i]) {
      return {Comparison::Outcome::Differs,
              "block " + std::to_string(i + 1) + " of " +
                  std::to_string(record.blocks.size()) + " differs"};
    }
  }
  return {Comparison::Outcome::Matches, {}};
}

}  // namespace quarrow
