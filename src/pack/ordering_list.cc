/*
 * Splits an ordering list into paths, one per line. It drops a trailing '\r', skips blank and '#'
 * lines, and strips one leading '/'.
 */
#include "pack/ordering_list.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::pack {

std::vector<std::string> parseOrderingList(std::string_view contents) {
  std::vector<std::string> paths;
  while (!contents.empty()) {
    std::size_t end = contents.find('\n');
    std::string_view line = contents.substr(0, end);
    // With no '\n' left, the rest of the text is the last line, and all of it is consumed.
    contents.remove_prefix(end == std::string_view::npos ? contents.size()
                                                         : end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty() || line.front() == '#') {
      continue;
    }
    if (line.front() == '/') {
      line.remove_prefix(1);
    }
    paths.emplace_back(line);
  }
  return paths;
}

}  // namespace quarrow::pack
