#include "pack/ordering_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarrow::pack {
namespace {

TEST(OrderingListTest, OnePathALine) {
  struct Case {
    std::string contents;
    std::vector<std::string> paths;
  } cases[] = {
      {"", {}},
      {"\n\n\r\n", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb/c\nd", {"a", "b/c", "d"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb\nc\r", {"a", "b", "c"}},
      // One leading '/' goes; a second is part of the path.
      {"/a/b\n//c\n", {"a/b", "/c"}},
      {"/\n", {""}},
      // Comments only at the start of a line.
      {"# header\na\n#b\nc#d\n /e\n", {"a", "c#d", " /e"}},
      {"/#x\n", {"#x"}},
      // Spaces are kept: they are part of names.
      {" \n a \n", {" ", " a "}},
      // Order and repeats are kept.
      {"b\na\nb\n", {"b", "a", "b"}},
      {"a\rb\n", {"a\rb"}},
      {"\xC3\xA9\n", {"\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    EXPECT_EQ(parseOrderingList(c.contents), c.paths);
  }
}

}  // namespace
}  // namespace quarrow::pack
