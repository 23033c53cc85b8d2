#ifndef QUARROW_PLATFORM_PATH_H_
#define QUARROW_PLATFORM_PATH_H_

#include <string>
#include <string_view>

// Pure text operations on paths. Both rule sets compile on every host so that
// both are tested everywhere; the functions in quarrow::path itself are the
// rules of the platform the program runs on.
namespace quarrow::path {

namespace windows {

// Both '\' and '/' separate; joining writes '\'. A path may start with a root
// name: a drive designator "X:", a device prefix ("\\?\", "\\.\", "\??\",
// either separator) or a server name ("\\server").

// left, then '\' unless left is empty, ends in a separator or is a bare drive
// designator, then right (a relative path with no root).
std::u16string appendPath(std::u16string_view left, std::u16string_view right);
// The path without its last name and the separators before it; never cuts
// into the root. A path that is only a root is its own parent.
std::u16string parentPath(std::u16string_view path);
// The last name's suffix from its last dot, cut at a ':'. Empty for ".",
// ".." and names whose only dot is the first character.
std::u16string extension(std::u16string_view path);
std::u16string removeExtension(std::u16string_view path);
// Equal root names and root directories, and the rest equal code unit for
// code unit except that any run of separators matches any other.
bool pathsEqual(std::u16string_view a, std::u16string_view b);
// Length of the root name (drive, device prefix or server) and of the root
// (root name plus the separators after it).
std::size_t rootNameLength(std::u16string_view path);
std::size_t rootLength(std::u16string_view path);
bool isSeparator(char16_t c);

}  // namespace windows

namespace posix {

// Only '/' separates, and the only root is a leading run of '/'.
std::u16string appendPath(std::u16string_view left, std::u16string_view right);
std::u16string parentPath(std::u16string_view path);
std::u16string extension(std::u16string_view path);
std::u16string removeExtension(std::u16string_view path);
bool pathsEqual(std::u16string_view a, std::u16string_view b);
std::size_t rootLength(std::u16string_view path);
bool isSeparator(char16_t c);
// Lexical clean-up of an absolute path, without touching the disk: runs of
// '/' collapse, "." goes, ".." drops the name before it (stays at the root),
// a trailing "/." or "/.." leaves no trailing separator, and a separator at
// the very end of the text is kept.
std::u16string normalizeAbsolute(std::u16string_view path);

}  // namespace posix

// The running platform's rules.
std::u16string appendPath(std::u16string_view left, std::u16string_view right);
std::u16string parentPath(std::u16string_view path);
std::u16string extension(std::u16string_view path);
std::u16string removeExtension(std::u16string_view path);
bool pathsEqual(std::u16string_view a, std::u16string_view b);

}  // namespace quarrow::path

#endif  // QUARROW_PLATFORM_PATH_H_
