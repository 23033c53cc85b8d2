#ifndef QUARROW_PACKER_LINK_TARGET_H_
#define QUARROW_PACKER_LINK_TARGET_H_

#include <string>

// Where a symbolic link of the source leads, worked out as the system
// resolves the link's text (POSIX paths, '/' separators).
namespace quarrow::packer {

struct LinkDestination {
  enum class Outcome {
    // `relative` names it below the root ('/' between names).
    Inside,
    // `resolved` lies outside the root.
    Outside,
    // It is the root itself.
    Root,
    // Nothing is there.
    Missing,
    // Too many links on the way.
    Loop,
  };
  Outcome outcome = Outcome::Missing;
  std::u16string relative;
  std::u16string resolved;
};

// Resolves `text`, the text of a link standing in `linkDirectory`, as the
// system does: relative texts from `linkDirectory`, every link on the way
// followed, "." and ".." taken in turn from where the path so far leads. A
// link in the last place stays unresolved unless the text ends in "/", "."
// or "..". `root` and `linkDirectory` are absolute with no link on the way.
// Throws filesystem_error when a look-up fails other than with "not found".
LinkDestination resolveLinkDestination(const std::u16string& root,
                                       const std::u16string& linkDirectory,
                                       const std::u16string& text);

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_LINK_TARGET_H_
