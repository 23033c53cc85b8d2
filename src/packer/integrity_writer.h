#ifndef QUARROW_PACKER_INTEGRITY_WRITER_H_
#define QUARROW_PACKER_INTEGRITY_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sha256.h"

namespace quarrow::packer {

// Builds a file's integrity record from its content as it streams past, so
// that the bytes are read once for copying and hashing alike. Each byte is
// hashed twice: for the whole and for its block.
class RecordHasher {
 public:
  static constexpr std::uint64_t kBlockSize = 4194304;  // 4 MiB

  // Throws std::runtime_error when the platform offers no SHA-256.
  RecordHasher();

  // The next `size` bytes of the content, in pieces of any size.
  void update(const char* data, std::size_t size);

  // The record of everything since construction or the last finishRecord():
  // {"algorithm":"SHA256","hash":"<hex>","blockSize":4194304,"blocks":[...]}
  // in lower-case hex, with the digest of each 4 MiB piece in order, the
  // last one shorter, and, when the length is a multiple of 4 MiB (zero
  // included), one more: the digest of no bytes. The next update() starts a
  // new record.
  std::string finishRecord();

 private:
  platform::Sha256 whole_;
  platform::Sha256 block_;
  std::uint64_t blockFill_ = 0;
  std::vector<platform::Sha256::Digest> blocks_;
};

// The digest in lower-case hex.
std::string hexDigest(const platform::Sha256::Digest& digest);

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_INTEGRITY_WRITER_H_
