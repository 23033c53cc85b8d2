#include "json/json_arena.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quarrow {
namespace {

TEST(JsonArenaTest, AllocationsAreAlignedAndApart) {
  // Small requests share blocks, large ones get their own; none overlaps
  // another, and each is aligned, whatever the size before it.
  JsonArena arena;
  std::vector<std::pair<unsigned char*, std::size_t>> taken;
  for (std::size_t bytes :
       {std::size_t{1}, std::size_t{7}, std::size_t{300000}, std::size_t{24},
        std::size_t{1} << 20, std::size_t{1000000}, std::size_t{3},
        std::size_t{5} << 20}) {
    auto* memory = static_cast<unsigned char*>(arena.allocate(bytes));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % JsonArena::kAlignment,
              0u);
    std::fill(memory, memory + bytes, static_cast<unsigned char>(bytes));
    taken.emplace_back(memory, bytes);
  }
  for (auto [memory, bytes] : taken) {
    EXPECT_EQ(
        std::count(memory, memory + bytes, static_cast<unsigned char>(bytes)),
        static_cast<std::ptrdiff_t>(bytes));
  }
}

}  // namespace
}  // namespace quarrow
