#ifndef QUARROW_EXTRACT_DIRECTORY_MEMO_H_
#define QUARROW_EXTRACT_DIRECTORY_MEMO_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

// The directories that this run has already created or found, as long as
// they lie on the path that the depth-first walk is on. A run only ever adds
// files and directories, so a directory it has seen stays one, and creating
// it again could only end the same way: every file's parent is known here
// and costs no system call. Memory is bounded by one path, not by the tree.
class DirectoryMemo {
 public:
  // True when `path`, exactly as written, was remembered and not dropped.
  bool contains(std::u16string_view path) const {
    return path.size() <= deepest_.size() &&
           std::binary_search(lengths_.begin(), lengths_.end(), path.size()) &&
           std::u16string_view(deepest_).substr(0, path.size()) == path;
  }

  // Records that `path` is a directory. Paths that are not prefixes of it
  // are dropped: a depth-first walk does not come back to them.
  void remember(std::u16string_view path) {
    std::size_t common = 0;
    std::size_t limit = std::min(path.size(), deepest_.size());
    while (common < limit && path[common] == deepest_[common]) {
      ++common;
    }
    if (common == path.size()) {
      // A prefix of what is known: only its length is new.
      auto at = std::lower_bound(lengths_.begin(), lengths_.end(), common);
      if (at == lengths_.end() || *at != common) {
        lengths_.insert(at, common);
      }
      return;
    }
    while (!lengths_.empty() && lengths_.back() > common) {
      lengths_.pop_back();
    }
    lengths_.push_back(path.size());
    deepest_.assign(path);
  }

 private:
  std::u16string deepest_;
  // Ascending lengths of the remembered prefixes of deepest_.
  std::vector<std::size_t> lengths_;
};

}  // namespace quarrow

#endif  // QUARROW_EXTRACT_DIRECTORY_MEMO_H_
