#ifndef QUARROW_EXTRACT_HELD_BRANCH_H_
#define QUARROW_EXTRACT_HELD_BRANCH_H_

#include <cstddef>
#include <vector>

#include "platform/file_system.h"

namespace quarrow {

// The directories of the output on the walk's current branch, the output
// root first: entry d is the directory at depth d, held open while its
// members are written, or kNoDirectory where that level goes by path. The
// walk hands a directory before its members and never comes back to a
// branch it left, so this is a stack.
class HeldBranch {
 public:
  // Handles held at most: a branch deeper than this (links can make one
  // much deeper than the header's nesting) goes on by path, and a run
  // never fails for want of descriptors.
  static constexpr std::size_t kMaxHeld = 64;

  HeldBranch() = default;
  ~HeldBranch() { cutTo(0); }
  HeldBranch(const HeldBranch&) = delete;
  HeldBranch& operator=(const HeldBranch&) = delete;

  // Releases the directories at `depth` and below it.
  void cutTo(std::size_t depth) {
    while (levels_.size() > depth) {
      if (levels_.back() != platform::kNoDirectory) {
        platform::releaseDirectory(levels_.back());
        --held_;
      }
      levels_.pop_back();
    }
  }
  // Takes `directory` (or kNoDirectory) as the next level; owns it.
  void push(platform::DirectoryHandle directory) {
    if (directory != platform::kNoDirectory) {
      ++held_;
    }
    levels_.push_back(directory);
  }
  // The deepest level: the parent of what the walk hands next, once cut
  // to that item's depth.
  platform::DirectoryHandle top() const {
    return levels_.empty() ? platform::kNoDirectory : levels_.back();
  }
  bool full() const { return held_ >= kMaxHeld; }

 private:
  std::vector<platform::DirectoryHandle> levels_;
  std::size_t held_ = 0;
};

}  // namespace quarrow

#endif  // QUARROW_EXTRACT_HELD_BRANCH_H_
