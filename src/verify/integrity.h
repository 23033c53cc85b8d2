#ifndef QUARROW_VERIFY_INTEGRITY_H_
#define QUARROW_VERIFY_INTEGRITY_H_

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Reads up to `count` bytes of a file from `offset`; fewer only where the
// file ends.
using ContentReader = std::function<std::size_t(
    std::uint64_t offset, char* buffer, std::size_t count)>;

// How content compares with its record.
struct Comparison {
  enum class Outcome { Matches, Differs, EndedEarly };
  Outcome outcome;
  // Differs: the first difference.
  std::string detail;
};

// How the `size` bytes that `read` delivers compare with `record`, with the
// detail of the first difference, or that the content ended before `size`.
// Each byte is hashed at most twice: for the whole and for its block, and
// once when the content is a single block.
Comparison compareContent(const IntegrityRecord& record, std::uint64_t size,
                          const ContentReader& read, char* buffer,
                          std::size_t bufferSize);

}  // namespace quarrow

#endif  // QUARROW_VERIFY_INTEGRITY_H_
