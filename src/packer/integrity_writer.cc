#include "packer/integrity_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sha256.h"

namespace quarrow::packer {

RecordHasher::RecordHasher() = default;

void RecordHasher::update(const char* data, std::size_t size) {
  whole_.update(data, size);
  while (size > 0) {
    auto take = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, kBlockSize - blockFill_));
    block_.update(data, take);
    blockFill_ += take;
    data += take;
    size -= take;
    if (blockFill_ == kBlockSize) {
      blocks_.push_back(block_.finish());
      blockFill_ = 0;
    }
  }
}

std::string RecordHasher::finishRecord() {
  // The open block is the shorter last one, or, after a whole number of
  // blocks, the digest of no bytes that the record then ends with.
  blocks_.push_back(block_.finish());
  std::string record = R"({"algorithm":"SHA256","hash":")";
  record += hexDigest(whole_.finish());
  record += R"(","blockSize":4194304,"blocks":[)";
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (i > 0) {
      record.push_back(',');
    }
    record.push_back('"');
    record += hexDigest(blocks_[i]);
    record.push_back('"');
  }
  record += "]}";
  blocks_.clear();
  blockFill_ = 0;
  return record;
}

std::string hexDigest(const platform::Sha256::Digest& digest) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    text.push_back(kHexDigits[byte >> 4]);
    text.push_back(kHexDigits[byte & 0xF]);
  }
  return text;
}

}  // namespace quarrow::packer
