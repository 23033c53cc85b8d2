#ifndef QUARROW_PLATFORM_PATH_H_
#define QUARROW_PLATFORM_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/path_rules_common.h"

// Pure text operations on paths. Both rule sets compile on every host so that
// both are tested everywhere; `native` is the set of the platform the
// program runs on.
namespace quarrow::path {

// The path rules of one platform: its syntax, and how long a path's root
// name is (a drive, a device prefix, a server; never anything on POSIX).
class PathRules {
 public:
  using RootNameLength = std::size_t (*)(std::u16string_view path);
  constexpr PathRules(common::Syntax syntax, RootNameLength rootName)
      : syntax_(syntax), rootNameLength_(rootName) {}

  // left, then a separator unless left is empty, ends in a separator or is
  // a bare drive designator, then right (a relative path with no root).
  std::u16string appendPath(std::u16string_view left,
                            std::u16string_view right) const;
  // appendPath in place, so that a walk can grow one path and cut it back.
  void appendPathTo(std::u16string& left, std::u16string_view right) const;
  // The path without its last name and the separators before it; never cuts
  // into the root. A path that is only a root is its own parent.
  std::u16string parentPath(std::u16string_view path) const;
  // The last name's suffix from its last dot (on Windows cut at a ':').
  // Empty for ".", ".." and names whose only dot is the first character.
  std::u16string extension(std::u16string_view path) const;
  std::u16string removeExtension(std::u16string_view path) const;
  // Equal root names and root directories, and the rest equal code unit for
  // code unit except that any run of separators matches any other.
  bool pathsEqual(std::u16string_view a, std::u16string_view b) const;
  std::size_t rootNameLength(std::u16string_view path) const {
    return rootNameLength_(path);
  }
  // The root name plus the separators after it.
  std::size_t rootLength(std::u16string_view path) const;
  bool isSeparator(char16_t c) const { return common::isSeparator(c, syntax_); }
  common::Syntax syntax() const { return syntax_; }

 private:
  common::Syntax syntax_;
  RootNameLength rootNameLength_;
};

namespace windows {

// Both '\' and '/' separate; joining writes '\'. A path may start with a root
// name: a drive designator "X:", a device prefix ("\\?\", "\\.\", "\??\",
// either separator) or a server name ("\\server").
std::size_t rootNameLength(std::u16string_view path);
inline constexpr PathRules rules{common::kWindowsSyntax, rootNameLength};

}  // namespace windows

namespace posix {

// Only '/' separates, and the only root is a leading run of '/'.
inline std::size_t rootNameLength(std::u16string_view) {
  return 0;
}
inline constexpr PathRules rules{common::kPosixSyntax, rootNameLength};

// Lexical clean-up of an absolute path, without touching the disk: runs of
// '/' collapse, "." goes, ".." drops the name before it (stays at the root),
// a trailing "/." or "/.." leaves no trailing separator, and a separator at
// the very end of the text is kept.
std::u16string normalizeAbsolute(std::u16string_view path);

}  // namespace posix

// The running platform's rules, set by its file-system layer.
extern const PathRules& native;

}  // namespace quarrow::path

#endif  // QUARROW_PLATFORM_PATH_H_
