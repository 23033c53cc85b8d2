#ifndef QUARROW_PACKER_SOURCE_TREE_MODEL_H_
#define QUARROW_PACKER_SOURCE_TREE_MODEL_H_

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// The tree that is packed, as the walk of the source found it: everything
// the header says, and what the writer needs to find each file again.
namespace quarrow::packer {

using NodeIndex = std::uint32_t;
inline constexpr NodeIndex kNoNode = std::numeric_limits<NodeIndex>::max();
inline constexpr NodeIndex kRoot = 0;

enum class NodeKind { Directory, File, Link };

struct Node {
  NodeKind kind = NodeKind::Directory;
  NodeIndex parent = kNoNode;
  // The name in the header (UTF-8) and as the system spells it.
  std::string name;
  std::u16string nativeName;
  // Directory: its members, in the order readers visit them.
  std::vector<NodeIndex> members;
  // File.
  std::uint64_t size = 0;
  std::uint32_t permissions = 0;
  bool executable = false;
  bool unpacked = false;
  std::uint64_t offset = 0;
  std::string record;
  // Link: the entry it names, and that entry's path from the root.
  NodeIndex target = kNoNode;
  std::string targetPath;
};

struct SourceTreeModel {
  std::vector<Node> nodes;  // nodes[kRoot] is the source itself

  // Below the root, '/' between names: in the header's UTF-8, or as the
  // system spells it.
  std::string path(NodeIndex index) const;
  std::u16string nativePath(NodeIndex index) const;
  // The member of `directory` named `name` (UTF-8), or kNoNode.
  NodeIndex member(NodeIndex directory, std::string_view name) const;
};

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_SOURCE_TREE_MODEL_H_
