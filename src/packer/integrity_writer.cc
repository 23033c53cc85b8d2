#include "packer/integrity_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sha256.h"

namespace quarrow::packer {

RecordHasher::RecordHasher(std::uint64_t size)
    : size_(size), hasher_(size, kBlockSize) {}

std::string RecordHasher::finishRecord() {
  std::string record = R"({"algorithm":"SHA256","hash":")";
  record += platform::hexDigest(hasher_.finishWhole());
  std::vector<platform::Sha256::Digest> blocks = hasher_.blocks();
  // After a whole number of blocks, zero included, the record ends with the
  // digest of no bytes, as most archives in the field do.
  if (size_ % kBlockSize == 0) {
    blocks.push_back(hasher_.digestOfNothing());
  }
  record += R"(","blockSize":4194304,"blocks":[)";
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) {
      record.push_back(',');
    }
    record.push_back('"');
    record += platform::hexDigest(blocks[i]);
    record.push_back('"');
  }
  record += "]}";
  return record;
}

}  // namespace quarrow::packer
