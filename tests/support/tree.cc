/*
 * Snapshots the tree under root as a map keyed by '/'-separated relative path, so tests compare a
 * whole output with one equality.
 */
#include "support/tree.h"

#include "support/temp_dir.h"

namespace quarrow::test {

Tree readTree(const std::filesystem::path& root) {
  Tree tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string relative =
        item.path().lexically_relative(root).generic_string();
    // Checked first since is_directory follows links: a link to a directory records "?", not
    // "path/".
    if (item.is_symlink()) {
      tree[relative] = "?";
    } else if (item.is_directory()) {
      tree[relative + "/"] = "";
    } else if (item.is_regular_file()) {
      tree[relative] = readFile(item.path());
    } else {
      tree[relative] = "?";
    }
  }
  return tree;
}

}  // namespace quarrow::test
