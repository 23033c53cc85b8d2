#ifndef QUARROW_PACKER_READER_WALK_H_
#define QUARROW_PACKER_READER_WALK_H_

#include <functional>
#include <string>
#include <vector>

#include "packer/source_tree_model.h"

namespace quarrow::packer {

// The tree as extraction walks it: links followed to their ends, and the
// directories that links lead to walked again at each link's path.
class ReaderWalk {
 public:
  // Refuses, naming a link below `root`, links that make extraction fail
  // with "Circular ASAR link": a ring of links, or a directory reached
  // again while extraction is inside it through links.
  ReaderWalk(const SourceTreeModel& model, const std::u16string& root);

  // Calls `visit` for each unpacked file that extraction copies, with the
  // path it copies to and the file entry whose content it is, in
  // extraction's order.
  void unpackedCopies(
      const std::function<void(const std::string&, NodeIndex)>& visit) const;

 private:
  void computeEnds();
  void checkCycles();
  void visit(
      NodeIndex node, const std::string& path,
      const std::function<void(const std::string&, NodeIndex)>& visit) const;

  const SourceTreeModel& model_;
  const std::u16string& root_;
  // Each link's end: the first entry on its chain that is no link.
  std::vector<NodeIndex> ends_;
  // Directories that a link leads to and below which, through links or
  // not, lies an unpacked file.
  std::vector<bool> holdsCopies_;
};

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_READER_WALK_H_
