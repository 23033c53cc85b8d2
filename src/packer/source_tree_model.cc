/*
 * Gives a node its path by climbing parent indices to the root and joining names. Header paths use
 * `name` and native paths use `nativeName`. Looks up a directory member by binary search, which
 * relies on `members` being sorted by `utf16Less` of the names.
 */
#include "packer/source_tree_model.h"

#include <algorithm>

#include "packer/header_json.h"

namespace quarrow::packer {
namespace {

// The root is left out, so its path is empty; nodes root→"a"→"b" give "a/b". Climbing also stops
// at `kNoNode`.
template <typename Text, typename Name>
Text joined(const std::vector<Node>& nodes, NodeIndex index, Name name,
            typename Text::value_type separator) {
  std::vector<NodeIndex> chain;
  for (NodeIndex at = index; at != kRoot && at != kNoNode;
       at = nodes[at].parent) {
    chain.push_back(at);
  }
  Text text;
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    if (!text.empty()) {
      text += separator;
    }
    text += name(nodes[*at]);
  }
  return text;
}

}  // namespace

std::string SourceTreeModel::path(NodeIndex index) const {
  return joined<std::string>(
      nodes, index, [](const Node& node) { return node.name; }, '/');
}

std::u16string SourceTreeModel::nativePath(NodeIndex index) const {
  return joined<std::u16string>(
      nodes, index, [](const Node& node) { return node.nativeName; }, u'/');
}

// Returns `kNoNode` when no member has exactly that name.
NodeIndex SourceTreeModel::member(NodeIndex directory,
                                  std::string_view name) const {
  const std::vector<NodeIndex>& members = nodes[directory].members;
  auto found = std::lower_bound(members.begin(), members.end(), name,
                                [&](NodeIndex member, std::string_view wanted) {
                                  return utf16Less(nodes[member].name, wanted);
                                });
  if (found == members.end() || nodes[*found].name != name) {
    return kNoNode;
  }
  return *found;
}

}  // namespace quarrow::packer
