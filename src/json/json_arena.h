#ifndef QUARROW_JSON_JSON_ARENA_H_
#define QUARROW_JSON_JSON_ARENA_H_

#include <cstddef>
#include <memory>
#include <vector>

namespace quarrow {

// Hands out memory from a few large blocks and frees it all at once, when
// the arena goes: a parsed document's nodes and texts live here, so that
// freeing a tree takes no walk over it.
class JsonArena {
 public:
  JsonArena() = default;
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;

  // Everything handed out is aligned for pointers and smaller types.
  static constexpr std::size_t kAlignment = alignof(void*);

  // `bytes` of memory aligned to kAlignment, valid as long as the arena.
  // Throws std::bad_alloc.
  void* allocate(std::size_t bytes);

 private:
  void* allocateFallback(std::size_t bytes);
  void* allocateNewBlock(std::size_t bytes);

  char* next_ = nullptr;
  std::size_t remaining_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
};

inline void* JsonArena::allocate(std::size_t bytes) {
  bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
  if (bytes <= remaining_) {
    void* result = next_;
    next_ += bytes;
    remaining_ -= bytes;
    return result;
  }
  return allocateFallback(bytes);
}

}  // namespace quarrow

#endif  // QUARROW_JSON_JSON_ARENA_H_
