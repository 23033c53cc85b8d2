/*
 * Lexically normalizes an absolute POSIX path: the text after its root splits into names, a stack
 * keeps them, and they are joined back with single separators.
 */
#include <vector>

#include "platform/path.h"
#include "platform/path_rules_common.h"

namespace quarrow::path::posix {
std::u16string normalizeAbsolute(std::u16string_view path) {
  std::size_t root = rules.rootLength(path);
  std::vector<std::u16string_view> names;
  bool trailingSeparator = false;
  std::size_t position = root;
  while (position < path.size()) {
    std::size_t end = position;
    while (end < path.size() && !rules.isSeparator(path[end])) {
      ++end;
    }
    std::u16string_view name = path.substr(position, end - position);
    trailingSeparator = false;
    // ".." pops the last kept name; at the root there is nothing to pop, so "/.." gives "/".
    if (name == u"..") {
      if (!names.empty()) {
        names.pop_back();
      }
    } else if (name != u"." && !name.empty()) {
      names.push_back(name);
    }
    if (end < path.size()) {
      // Only a separator that ends the whole text survives; "/." and "/.."
      // at the end leave none.
      trailingSeparator = true;
      while (end < path.size() && rules.isSeparator(path[end])) {
        ++end;
      }
    }
    position = end;
  }
  // Any leading run of separators becomes one "/".
  std::u16string result(root > 0 ? u"/" : u"");
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      result.push_back(u'/');
    }
    result.append(names[i]);
  }
  // "/a/b/" keeps its final "/"; "/a/" followed by ".." gives "/" with no doubled separator,
  // because names is empty.
  if (trailingSeparator && !names.empty()) {
    result.push_back(u'/');
  }
  return result;
}

}  // namespace quarrow::path::posix
