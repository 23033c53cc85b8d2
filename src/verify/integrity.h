#ifndef QUARROW_VERIFY_INTEGRITY_H_
#define QUARROW_VERIFY_INTEGRITY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json_value.h"
#include "platform/sha256.h"

// The integrity records that packers write into a file entry: the SHA-256
// of the whole content and, optionally, of each blockSize piece of it.
namespace quarrow {

struct IntegrityRecord {
  platform::Sha256::Digest hash{};
  // Both or neither.
  std::optional<std::uint64_t> blockSize;
  std::vector<platform::Sha256::Digest> blocks;
};

// The record that `integrity` (an entry's "integrity" member) holds, or the
// detail of the first rule it breaks, judged without reading any data.
std::variant<IntegrityRecord, std::string> judgeRecord(
    const JsonValue& integrity);

// The SHA-256 of content as it streams past: of the whole, and of each
// blockSize piece of it, the last one shorter. Each byte is hashed at most
// twice, and once when the content is a single piece.
class ContentHasher {
 public:
  // `size`: the length of the content to come; `blockSize` 0 for no pieces.
  ContentHasher(std::uint64_t size, std::uint64_t blockSize);
  void update(const char* data, std::size_t count);
  // After all `size` bytes: the digest of the whole, and of each piece.
  platform::Sha256::Digest finishWhole();
  const std::vector<platform::Sha256::Digest>& blocks() const {
    return blockDigests_;
  }
  // The digest of no bytes, from the same hasher.
  platform::Sha256::Digest digestOfNothing() { return block_.finish(); }

 private:
  std::uint64_t size_;
  std::uint64_t blockSize_;
  bool singleBlock_;
  std::uint64_t done_ = 0;
  std::uint64_t inBlock_ = 0;
  platform::Sha256 whole_;
  platform::Sha256 block_;
  std::vector<platform::Sha256::Digest> blockDigests_;
};

// How content compares with its record.
struct Comparison {
  bool matches;
  // Else: the first difference.
  std::string detail;
};

// How the `size` bytes that `hasher` took compare with `record`, with the
// detail of the first difference. `hasher` was made for `record`.
Comparison compareContent(const IntegrityRecord& record, ContentHasher& hasher,
                          std::uint64_t size);

// A hasher for content of `size` bytes checked against `record`.
ContentHasher hasherFor(const IntegrityRecord& record, std::uint64_t size);

}  // namespace quarrow

#endif  // QUARROW_VERIFY_INTEGRITY_H_
