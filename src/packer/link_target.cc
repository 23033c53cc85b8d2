/*
 * Resolves a link's text step by step against the filesystem as it is now. A deque holds the names
 * still to walk and `current` the path reached so far. Each link met on the way has its own text
 * pushed to the front of the deque. The walk stops at an entry that is not there, at a
 * non-directory in a middle place, or after more than 40 links. The final path is then placed
 * against the root.
 */
#include "packer/link_target.h"

#include <deque>
#include <string_view>

#include "platform/filesystem_error.h"
#include "platform/source_tree.h"

namespace quarrow::packer {
namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// Appends the names of `text` to the front of `pending`, in order; empty
// names (from "//" or a trailing "/") go.
void pushFront(std::deque<std::u16string>& pending, std::u16string_view text) {
  // The names are gathered apart and inserted as a block, because inserting them one at a time at
  // the front would reverse them.
  std::deque<std::u16string> names;
  std::size_t at = 0;
  // `<=` lets the name after the last slash be taken: for "a/b" the loop yields "a", then "b", and
  // stops with `at` at 4; for "a/" or an empty text no empty name is added.
  while (at <= text.size()) {
    std::size_t end = text.find(u'/', at);
    if (end == std::u16string_view::npos) {
      end = text.size();
    }
    if (end > at) {
      names.emplace_back(text.substr(at, end - at));
    }
    at = end + 1;
  }
  pending.insert(pending.begin(), names.begin(), names.end());
}

// Both "/a" and "/" give "/", so ".." at the system root stays there, as the system does.
std::u16string parentOf(const std::u16string& path) {
  std::size_t slash = path.rfind(u'/');
  return slash == 0 || slash == std::u16string::npos ? u"/"
                                                     : path.substr(0, slash);
}

// Avoids a doubled slash when joining onto the root, giving "/x" rather than "//x".
std::u16string joinName(const std::u16string& directory,
                        const std::u16string& name) {
  return directory == u"/" ? u"/" + name : directory + u"/" + name;
}

// The prefix ends in a separator so that a root "/src" does not claim "/srcx/a"; with root "/"
// every path but "/" itself is Inside.
LinkDestination placed(const std::u16string& root, std::u16string resolved) {
  LinkDestination destination;
  if (resolved == root) {
    destination.outcome = LinkDestination::Outcome::Root;
  } else if (std::u16string prefix = root == u"/" ? root : root + u"/";
             resolved.starts_with(prefix)) {
    destination.outcome = LinkDestination::Outcome::Inside;
    destination.relative = resolved.substr(prefix.size());
  } else {
    destination.outcome = LinkDestination::Outcome::Outside;
  }
  destination.resolved = std::move(resolved);
  return destination;
}

}  // namespace

LinkDestination resolveLinkDestination(const std::u16string& root,
                                       const std::u16string& linkDirectory,
                                       const std::u16string& text) {
  // A trailing "/", "." or ".." makes the last name act as a directory that must be entered, so a
  // link in the last place is then followed too.
  const bool followLast = text.ends_with(u"/") || text == u"." ||
                          text == u".." || text.ends_with(u"/.") ||
                          text.ends_with(u"/..");
  // An absolute text starts again from "/", and a relative one starts from the link's own
  // directory.
  std::u16string current = text.starts_with(u"/") ? u"/" : linkDirectory;
  std::deque<std::u16string> pending;
  pushFront(pending, text);
  int links = 0;
  while (!pending.empty()) {
    std::u16string name = std::move(pending.front());
    pending.pop_front();
    if (name == u".") {
      continue;
    }
    if (name == u"..") {
      // `current` only ever holds "/", the link-free `linkDirectory`, or a checked non-link path,
      // so taking its parent as text matches what the system does with "..".
      current = parentOf(current);
      continue;
    }
    std::u16string next = joinName(current, name);
    platform::NodeStatus status;
    // The status describes `next` itself; a link is reported as a Link rather than followed.
    if (platform::ErrorCode code = platform::nodeStatus(next, status);
        code != 0) {
      if (platform::isNotFound(code)) {
        return {LinkDestination::Outcome::Missing, {}, next};
      }
      throw filesystem_error("status", code, next);
    }
    // The last place means that no names remain, counting those that inner link texts have pushed.
    const bool last = pending.empty();
    if (status.kind == platform::NodeKind::Link && (!last || followLast)) {
      // The 41st link on one walk ends it as a Loop.
      if (++links > kMaxLinks) {
        return {LinkDestination::Outcome::Loop, {}, next};
      }
      std::u16string inner;
      throwIfFailed("read_symlink", platform::readLink(next, inner), next);
      // A relative inner text goes on from `current`, which is still the link's directory, because
      // `next` was not taken.
      if (inner.starts_with(u"/")) {
        // assign(): GCC 12 wrongly warns of an overlap on = u"/".
        current.assign(1, u'/');
      }
      pushFront(pending, inner);
      continue;
    }
    // A file in a middle place cannot be entered as a directory, so the path leads nowhere.
    if (!last && status.kind != platform::NodeKind::Directory) {
      return {LinkDestination::Outcome::Missing, {}, next};
    }
    current = std::move(next);
  }
  return placed(root, std::move(current));
}

}  // namespace quarrow::packer
