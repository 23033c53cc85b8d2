#ifndef QUARROW_PACKER_INTEGRITY_WRITER_H_
#define QUARROW_PACKER_INTEGRITY_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "verify/integrity.h"

namespace quarrow::packer {

// Builds a file's integrity record from its content as it streams past, so
// that the bytes are read once for copying and hashing alike. A file of one
// block is hashed once, a longer one twice: for the whole and its blocks.
class RecordHasher {
 public:
  static constexpr std::uint64_t kBlockSize = 4194304;  // 4 MiB

  // For content of `size` bytes. Throws std::runtime_error when the
  // platform offers no SHA-256.
  explicit RecordHasher(std::uint64_t size);

  // The next bytes of the content, in pieces of any size; `size` in all.
  void update(const char* data, std::size_t count) {
    hasher_.update(data, count);
  }

  // The record of the content:
  // {"algorithm":"SHA256","hash":"<hex>","blockSize":4194304,"blocks":[...]}
  // in lower-case hex, with the digest of each 4 MiB piece in order, the
  // last one shorter, and, when the length is a multiple of 4 MiB (zero
  // included), one more: the digest of no bytes. Call once.
  std::string finishRecord();

 private:
  std::uint64_t size_;
  ContentHasher hasher_;
};

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_INTEGRITY_WRITER_H_
