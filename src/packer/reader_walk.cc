/*
 * Models the tree as extraction walks it. The constructor first works out each link's end, then
 * refuses link layouts that extraction would reject as circular, throwing std::runtime_error with
 * a link's shown path. Both steps fill `ends_` and `holdsCopies_`, which `unpackedCopies` then
 * reads to walk the tree. It follows links into directories only where an unpacked file lies below
 * them, and reports each place where a copy of an unpacked file lands.
 */
#include "packer/reader_walk.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "packer/source_walk.h"
#include "platform/path.h"
#include "text/utf.h"

namespace quarrow::packer {
namespace {

constexpr char kCircular[] =
    "the links form a loop: extraction would fail with \"Circular ASAR link\"";

}  // namespace

// Only references to `model` and `root` are kept, so both must outlive this object.
ReaderWalk::ReaderWalk(const SourceTreeModel& model, const std::u16string& root)
    : model_(model),
      root_(root),
      ends_(model.nodes.size(), kNoNode),
      holdsCopies_(model.nodes.size(), false) {
  computeEnds();
  checkCycles();
}

// Results are memoised: a chain that reaches a link whose end is already known stops there. Every
// link passed on the chain gets the same end. For A→B→directory D, both A and B end at D; a ring
// A→B→A revisits A and throws.
void ReaderWalk::computeEnds() {
  const std::vector<Node>& nodes = model_.nodes;
  for (NodeIndex link = 0; link < nodes.size(); ++link) {
    if (nodes[link].kind != NodeKind::Link || ends_[link] != kNoNode) {
      continue;
    }
    std::vector<NodeIndex> passed;
    std::unordered_set<NodeIndex> seen;
    NodeIndex at = link;
    NodeIndex end = kNoNode;
    while (end == kNoNode) {
      if (!seen.insert(at).second) {
        throw std::runtime_error(
            shownPath(path::native.appendPath(root_, model_.nativePath(link))) +
            ": " + kCircular);
      }
      passed.push_back(at);
      NodeIndex next = nodes[at].target;
      if (nodes[next].kind != NodeKind::Link) {
        end = next;
      } else if (ends_[next] != kNoNode) {
        end = ends_[next];
      } else {
        at = next;
      }
    }
    for (NodeIndex passedLink : passed) {
      ends_[passedLink] = end;
    }
  }
}

// Extraction walks a directory that a link leads to with that directory in
// its chain, and a link below it whose end is in the chain fails. So it
// fails exactly when the graph "X holds, without links, a link ending at Y"
// over those directories has a cycle.
void ReaderWalk::checkCycles() {
  // Only directories that some link ends at take part. An edge runs from such a directory to the
  // end of a link lying anywhere below it by parent steps. A link /d/x leading to /d gives the
  // edge d→d, which the search below finds open.
  const std::vector<Node>& nodes = model_.nodes;
  struct Edge {
    NodeIndex to;
    NodeIndex link;
  };
  std::vector<std::vector<Edge>> edges(nodes.size());
  std::vector<bool> isEnd(nodes.size(), false);
  for (NodeIndex link = 0; link < nodes.size(); ++link) {
    if (nodes[link].kind == NodeKind::Link &&
        nodes[ends_[link]].kind == NodeKind::Directory) {
      isEnd[ends_[link]] = true;
    }
  }
  std::vector<NodeIndex> seeds;
  for (NodeIndex node = 0; node < nodes.size(); ++node) {
    const bool link = nodes[node].kind == NodeKind::Link;
    const NodeIndex end = link ? ends_[node] : node;
    if (link && nodes[end].kind == NodeKind::Directory) {
      for (NodeIndex above = nodes[node].parent; above != kNoNode;
           above = nodes[above].parent) {
        if (isEnd[above]) {
          edges[above].push_back({end, node});
        }
      }
    }
    // Seeds are files and links whose end is an unpacked file.
    if (nodes[end].kind == NodeKind::File && nodes[end].unpacked) {
      seeds.push_back(node);
    }
  }
  for (NodeIndex seed : seeds) {
    // Marks ancestors that are link ends; the climb stops at the first ancestor already marked.
    for (NodeIndex above = nodes[seed].parent;
         above != kNoNode && !holdsCopies_[above];
         above = nodes[above].parent) {
      holdsCopies_[above] = isEnd[above];
    }
  }
  // Depth first without recursion; a directory is finished after all it
  // leads to, so holdsCopies_ spreads back along the edges.
  enum class Mark : unsigned char { New, Open, Done };
  std::vector<Mark> marks(nodes.size(), Mark::New);
  for (NodeIndex start = 0; start < nodes.size(); ++start) {
    if (!isEnd[start] || marks[start] != Mark::New) {
      continue;
    }
    std::vector<std::pair<NodeIndex, std::size_t>> stack{{start, 0}};
    marks[start] = Mark::Open;
    while (!stack.empty()) {
      auto& [directory, next] = stack.back();
      if (next == edges[directory].size()) {
        for (const Edge& edge : edges[directory]) {
          if (holdsCopies_[edge.to]) {
            holdsCopies_[directory] = true;
          }
        }
        marks[directory] = Mark::Done;
        stack.pop_back();
        continue;
      }
      const Edge& edge = edges[directory][next++];
      // An edge back to a directory still on the stack closes a cycle.
      if (marks[edge.to] == Mark::Open) {
        throw std::runtime_error(shownPath(path::native.appendPath(
                                     root_, model_.nativePath(edge.link))) +
                                 ": " + kCircular);
      }
      if (marks[edge.to] == Mark::New) {
        marks[edge.to] = Mark::Open;
        stack.emplace_back(edge.to, 0);
      }
    }
  }
}

void ReaderWalk::unpackedCopies(
    const std::function<void(const std::string&, NodeIndex)>& visit) const {
  for (NodeIndex member : model_.nodes[kRoot].members) {
    this->visit(member, model_.nodes[member].name, visit);
  }
}

// Paths use the names of the entries walked, so a copy reached through a link is reported at the
// link's path. A link to a directory without `holdsCopies_` is skipped, and the recursion ends
// because `checkCycles` has refused loops.
void ReaderWalk::visit(
    NodeIndex node, const std::string& path,
    const std::function<void(const std::string&, NodeIndex)>& visit) const {
  const Node& entry = model_.nodes[node];
  NodeIndex end = entry.kind == NodeKind::Link ? ends_[node] : node;
  const Node& target = model_.nodes[end];
  if (target.kind == NodeKind::File) {
    if (target.unpacked) {
      visit(path, end);
    }
    return;
  }
  if (entry.kind == NodeKind::Link && !holdsCopies_[end]) {
    return;
  }
  for (NodeIndex member : target.members) {
    this->visit(member, path + "/" + model_.nodes[member].name, visit);
  }
}

}  // namespace quarrow::packer
