#include "json/json_arena.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace quarrow {
namespace {

// Large enough that a header of a hundred MB needs only a few hundred
// blocks; pages of a block that are never written are never made resident.
constexpr std::size_t kArenaBlockSize = std::size_t{1} << 20;

}  // namespace

void* JsonArena::allocateFallback(std::size_t bytes) {
  if (bytes > kArenaBlockSize / 4) {
    // A block of its own, so that the rest of the current block is not
    // wasted on one large request.
    return allocateNewBlock(bytes);
  }
  next_ = static_cast<char*>(allocateNewBlock(kArenaBlockSize));
  remaining_ = kArenaBlockSize;
  void* result = next_;
  next_ += bytes;
  remaining_ -= bytes;
  return result;
}

void* JsonArena::allocateNewBlock(std::size_t bytes) {
  auto block = std::make_unique_for_overwrite<char[]>(bytes);
  char* memory = block.get();
  blocks_.push_back(std::move(block));
  return memory;
}

}  // namespace quarrow
