/*
 * Builds the SourceTreeModel by walking the source depth-first. Each accepted child is appended to
 * the flat node vector, and its index is recorded in its parent's members. Links are only
 * collected during the walk and are resolved once the whole tree exists, because a link may name
 * an entry that comes later in key order. The first unacceptable entry stops everything through
 * refuse, and system failures go through throwIfFailed. walkSource builds a temporary Walker that
 * holds the model, the pending links and the real root, which is computed on first need.
 */
#include "packer/source_walk.h"

#include <algorithm>
#include <stdexcept>

#include "json/json_parser.h"
#include "packer/header_json.h"
#include "packer/link_target.h"
#include "platform/filesystem_error.h"
#include "platform/path.h"
#include "platform/source_tree.h"
#include "text/utf.h"

namespace quarrow::packer {
namespace {

constexpr char kForbiddenName[] =
    "the name holds one of / \\ : < > \" | ? *, which readers refuse; leave "
    "it out with --exclude";
constexpr char kSpecialFile[] =
    "a special file (FIFO, socket or device) cannot be packed; leave it out "
    "with --exclude";
constexpr char kLinkLike[] =
    "a symbolic link or junction cannot be packed on Windows; leave it out "
    "with --exclude";
constexpr char kNotDirectory[] = "the source is not a directory";

// The header nests two JSON levels for each directory: an entry at level k
// (1 for the root's members) is read at depth 2k, its members at 2k + 1 and
// a file's block hashes at 2k + 3. Readers refuse a value deeper than this.
constexpr std::uint32_t kDeepestValue = kMaxJsonDepth;

bool holdsForbiddenCharacter(std::u16string_view name) {
  return name.find_first_of(u"/\\:<>\"|?*") != std::u16string_view::npos;
}

// False for an empty glob list, so an absent rule never matches.
bool matchesAny(const std::vector<Glob>& globs, std::string_view path) {
  return std::any_of(globs.begin(), globs.end(),
                     [&](const Glob& glob) { return glob.matches(path); });
}

class Walker {
 public:
  Walker(const std::u16string& root, const WalkRules& rules)
      : root_(root), rules_(rules) {}

  // The root's status is taken with links followed, so a root reached through a link is accepted;
  // its children go through nodeStatus instead.
  SourceTreeModel walk() {
    platform::NodeStatus status;
    throwIfFailed("status", platform::followedStatus(root_, status), root_);
    if (status.kind != platform::NodeKind::Directory) {
      refuse(root_, kNotDirectory);
    }
    // The default Node is a Directory with no parent and an empty name; its members start at level
    // 1 with an empty relative path.
    model_.nodes.emplace_back();
    walkDirectory(kRoot, root_, "", status.identity, 1, false);
    for (NodeIndex link : links_) {
      resolveLink(link);
    }
    return std::move(model_);
  }

 private:
  void walkDirectory(NodeIndex directory, const std::u16string& path,
                     const std::string& relative,
                     const platform::FileIdentity& identity,
                     std::uint32_t level, bool unpackBelow) {
    std::vector<std::u16string> names;
    throwIfFailed("directory_iterator", platform::listDirectory(path, names),
                  path);
    // Compares identities, so the archive's companions are skipped only in the directory that
    // really holds it, whatever path reaches it.
    const bool holdsArchive =
        rules_.archiveDirectory && *rules_.archiveDirectory == identity;
    // In key order from the start, so that the walk, and the first thing it
    // refuses, do not depend on the order the system lists names in.
    std::vector<std::pair<std::string, std::u16string>> listed;
    listed.reserve(names.size());
    for (std::u16string& nativeName : names) {
      // The escaped encoding serves as sort key and glob subject, so a name that is not valid
      // UTF-8 still sorts and can still be excluded before the strict check below refuses it.
      listed.emplace_back(encodeUtf8Escaped(nativeName), std::move(nativeName));
    }
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
      return utf16Less(a.first, b.first);
    });
    for (auto& [bytes, nativeName] : listed) {
      if (holdsArchive && isArchiveCompanion(nativeName, rules_.archiveName)) {
        continue;
      }
      // For example, relative "a" and bytes "b.txt" give "a/b.txt"; at the root, relative is empty
      // and the result is just "b.txt".
      std::string childRelative = relative;
      if (!childRelative.empty()) {
        childRelative += '/';
      }
      childRelative += bytes;
      if ((rules_.excludeHidden && nativeName.starts_with(u".")) ||
          matchesAny(rules_.exclude, childRelative)) {
        continue;
      }
      std::u16string childPath = path::native.appendPath(path, nativeName);
      std::optional<std::string> name = encodeUtf8Strict(nativeName);
      if (!name) {
        refuse(childPath,
               std::string("the name is not valid ") + platform::kNameEncoding);
      }
      if (holdsForbiddenCharacter(nativeName)) {
        refuse(childPath, kForbiddenName);
      }
      platform::NodeStatus status;
      throwIfFailed("status", platform::nodeStatus(childPath, status),
                    childPath);
      Node node;
      node.parent = directory;
      node.name = std::move(*name);
      node.nativeName = nativeName;
      switch (status.kind) {
      // refuse never returns, so these cases cannot fall through into the next one.
      case platform::NodeKind::Special:
        refuse(childPath, kSpecialFile);
      case platform::NodeKind::LinkLike:
        refuse(childPath, kLinkLike);
      case platform::NodeKind::Directory:
        // A child at level k keeps its members at depth 2k+1, and a file's block hashes sit at
        // 2k+3. For a file among the root's members that is 5.
        checkDepth(childPath, 2 * level + 1);
        node.kind = NodeKind::Directory;
        break;
      case platform::NodeKind::Link:
        checkDepth(childPath, 2 * level + 1);
        node.kind = NodeKind::Link;
        break;
      case platform::NodeKind::File:
        checkDepth(childPath, 2 * level + 3);
        node.kind = NodeKind::File;
        node.size = status.size;
        node.permissions = status.permissions;
        node.executable = status.ownerExecutable;
        // A file is unpacked when an enclosing directory matched unpackDirs (carried down as
        // unpackBelow) or when its own path matches unpack.
        node.unpacked = unpackBelow || matchesAny(rules_.unpack, childRelative);
        break;
      }
      // The index is taken before push_back, so it is the new node's position.
      auto index = static_cast<NodeIndex>(model_.nodes.size());
      model_.nodes.push_back(std::move(node));
      model_.nodes[directory].members.push_back(index);
      if (status.kind == platform::NodeKind::Link) {
        links_.push_back(index);
      } else if (status.kind == platform::NodeKind::Directory) {
        // Recursion appends the whole subtree right after this node, before the next sibling.
        walkDirectory(
            index, childPath, childRelative, status.identity, level + 1,
            unpackBelow || matchesAny(rules_.unpackDirs, childRelative));
      }
    }
    // The reference is taken only after the loop, because the recursive walks push nodes and may
    // reallocate the vector.
    std::vector<NodeIndex>& members = model_.nodes[directory].members;
    // Re-sorts by the strict header name, the order readers visit members in.
    std::sort(members.begin(), members.end(), [&](NodeIndex a, NodeIndex b) {
      return utf16Less(model_.nodes[a].name, model_.nodes[b].name);
    });
  }

  static void checkDepth(const std::u16string& path, std::uint32_t deepest) {
    if (deepest > kDeepestValue) {
      refuse(path, "nested deeper than readers accept");
    }
  }

  // The link's text is resolved against the real root and the real path of the link's directory. A
  // link among the root's members has an empty directory path, so the real root itself is used.
  void resolveLink(NodeIndex link) {
    // The canonical root is computed once, on the first link, and only if any link exists.
    if (realRoot_.empty()) {
      throwIfFailed("canonical", platform::resolvedPath(root_, realRoot_),
                    root_);
    }
    const std::u16string linkPath =
        path::native.appendPath(root_, model_.nativePath(link));
    std::u16string text;
    throwIfFailed("read_symlink", platform::readLink(linkPath, text), linkPath);
    std::u16string directory = model_.nativePath(model_.nodes[link].parent);
    LinkDestination destination = resolveLinkDestination(
        realRoot_,
        directory.empty() ? realRoot_
                          : path::native.appendPath(realRoot_, directory),
        text);
    switch (destination.outcome) {
    case LinkDestination::Outcome::Outside:
      refuse(linkPath, "the link leads outside the source, to " +
                           shownPath(destination.resolved) +
                           "; leave it out with --exclude");
    case LinkDestination::Outcome::Root:
      refuse(linkPath, "the link leads to the source itself");
    case LinkDestination::Outcome::Missing:
      refuse(linkPath, "the link's target does not exist");
    case LinkDestination::Outcome::Loop:
      refuse(linkPath, "the link cannot be resolved: too many levels of links");
    case LinkDestination::Outcome::Inside:
      break;
    }
    // Follows destination.relative from the root one name at a time. "a/b" looks up member "a" of
    // the root, then "b" inside it. A name that is not strict UTF-8, a non-directory on the way,
    // or an excluded member gives kNoNode.
    NodeIndex target = kRoot;
    std::u16string_view rest = destination.relative;
    while (target != kNoNode && !rest.empty()) {
      std::size_t slash = rest.find(u'/');
      std::optional<std::string> name = encodeUtf8Strict(rest.substr(0, slash));
      target = name && model_.nodes[target].kind == NodeKind::Directory
                   ? model_.member(target, *name)
                   : kNoNode;
      rest = slash == std::u16string_view::npos ? std::u16string_view()
                                                : rest.substr(slash + 1);
    }
    if (target == kNoNode) {
      refuse(linkPath, "the link's target is left out of the archive");
    }
    model_.nodes[link].target = target;
    model_.nodes[link].targetPath = model_.path(target);
  }

  // References to walkSource's arguments; the temporary Walker never outlives them.
  const std::u16string& root_;
  const WalkRules& rules_;
  SourceTreeModel model_;
  // Link nodes in walk order, resolved only after the walk completes.
  std::vector<NodeIndex> links_;
  std::u16string realRoot_;
};

}  // namespace

void refuse(const std::u16string& path, std::string_view reason) {
  throw std::runtime_error(shownPath(path) + ": " + std::string(reason));
}

std::string shownPath(std::u16string_view path) {
  return platform::shownPath(platform::toNativePath(path), ShownForm::Text);
}

// With archiveName "app.pack", the names "app.pack", "app.pack.unpacked" and any name starting
// with "app.pack.quarrow-pack-" match, while "app.pack2" does not. The comparison is unit by unit
// and case-sensitive.
bool isArchiveCompanion(std::u16string_view name,
                        std::u16string_view archiveName) {
  if (!name.starts_with(archiveName)) {
    return false;
  }
  std::u16string_view rest = name.substr(archiveName.size());
  return rest.empty() || rest == kUnpackedSuffix ||
         rest.starts_with(kTemporaryMark);
}

SourceTreeModel walkSource(const std::u16string& root, const WalkRules& rules) {
  return Walker(root, rules).walk();
}

}  // namespace quarrow::packer
