#ifndef QUARROW_PACKER_HEADER_TEXT_H_
#define QUARROW_PACKER_HEADER_TEXT_H_

#include <cstdint>
#include <string>

#include "packer/source_tree_model.h"

namespace quarrow::packer {

// The size of the pieces that integrity records hash one by one.
inline constexpr std::uint64_t kBlockSize = std::uint64_t{4} << 20;

// An integrity record of the length that the record of a file of `size`
// bytes has, with zeros for its digests.
std::string placeholderRecord(std::uint64_t size);

// The header text of `model`, with no whitespace: with each file's record,
// or with placeholders of the same length when `withRecords` is false.
std::string headerText(const SourceTreeModel& model, bool withRecords);

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_HEADER_TEXT_H_
