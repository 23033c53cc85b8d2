/*
 * Implements the path text rules that POSIX and Windows share, given a Syntax and a root length
 * the caller measures. lastNameStart and lastName find the final name without entering the root,
 * and parentPath, extension and removeExtension build on them. PathRules methods pass rootLength
 * and the stored syntax to these functions. pathsEqual compares root names and root-directory
 * presence first, then the rest with separator runs folded.
 */
#include "platform/path_rules_common.h"

#include "platform/path.h"

namespace quarrow::path::common {
namespace {

// Exactly two units, like "C:"; "C:\" or "C:x" are not bare designators.
bool isDriveDesignator(std::u16string_view path) {
  return path.size() == 2 && isDriveLetter(path[0]) && path[1] == u':';
}

// Where the last name begins: after the last separator, never inside the
// root.
std::size_t lastNameStart(std::u16string_view path, std::size_t root,
                          Syntax syntax) {
  std::size_t start = path.size();
  // For "C:\a\b" with root 3, start ends at 5, the "b"; for "C:\" it stays at 3 and the last name
  // is empty.
  while (start > root && !isSeparator(path[start - 1], syntax)) {
    --start;
  }
  return start;
}

// The last name, up to a ':' where that starts a stream name.
std::u16string_view lastName(std::u16string_view path, std::size_t root,
                             Syntax syntax) {
  std::u16string_view name = path.substr(lastNameStart(path, root, syntax));
  // "a.txt:s" gives "a.txt"; without a ':' find gives npos, and substr keeps the whole name.
  return syntax.driveDesignators ? name.substr(0, name.find(u':')) : name;
}

}  // namespace

void appendPathTo(std::u16string& left, std::u16string_view right,
                  Syntax syntax) {
  // No separator is added after an empty left, after one ending in a separator, or after a bare
  // "X:" on Windows: "C:" and "a" join to "C:a".
  if (!left.empty() && !isSeparator(left.back(), syntax) &&
      !(syntax.driveDesignators && isDriveDesignator(left))) {
    left.push_back(syntax.backslashSeparates ? u'\\' : u'/');
  }
  left.append(right);
}

std::u16string appendPath(std::u16string_view left, std::u16string_view right,
                          Syntax syntax) {
  std::u16string result;
  // One allocation: the walk joins a path for every entry.
  result.reserve(left.size() + 1 + right.size());
  result.append(left);
  appendPathTo(result, right, syntax);
  return result;
}

std::u16string parentPath(std::u16string_view path, std::size_t root,
                          Syntax syntax) {
  std::size_t end = lastNameStart(path, root, syntax);
  // Never below root: "/a//b" gives "/a", "/a" gives "/", and "a" gives the empty path.
  while (end > root && isSeparator(path[end - 1], syntax)) {
    --end;
  }
  return std::u16string(path.substr(0, end));
}

std::u16string extension(std::u16string_view path, std::size_t root,
                         Syntax syntax) {
  std::u16string_view name = lastName(path, root, syntax);
  if (name == u"." || name == u"..") {
    return {};
  }
  std::size_t dot = name.rfind(u'.');
  // A leading dot is no extension: ".profile" has none, while "a.tar.gz" gives ".gz".
  if (dot == std::u16string_view::npos || dot == 0) {
    return {};
  }
  return std::u16string(name.substr(dot));
}

std::u16string removeExtension(std::u16string_view path, std::size_t root,
                               Syntax syntax) {
  std::size_t start = lastNameStart(path, root, syntax);
  std::u16string_view name = lastName(path, root, syntax);
  std::size_t extensionSize = extension(path, root, syntax).size();
  // "a.txt:s" cuts to "a", and "a:s" also cuts to "a" because its stream part was dropped from
  // name; with neither, the path comes back unchanged.
  if (extensionSize > 0 || name.size() < path.size() - start) {
    // Either way the cut is at the end of the name before any ':'.
    return std::u16string(path.substr(0, start + name.size() - extensionSize));
  }
  return std::u16string(path);
}

bool equalWithSeparatorRuns(std::u16string_view a, std::u16string_view b,
                            Syntax syntax) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // A separator run on both sides is skipped as one, so "a//b" equals "a/b"; a run on one side
    // only fails the unit comparison.
    if (isSeparator(a[i], syntax) && isSeparator(b[j], syntax)) {
      while (i < a.size() && isSeparator(a[i], syntax)) {
        ++i;
      }
      while (j < b.size() && isSeparator(b[j], syntax)) {
        ++j;
      }
      continue;
    }
    if (a[i] != b[j]) {
      return false;
    }
    ++i;
    ++j;
  }
  return i == a.size() && j == b.size();
}

}  // namespace quarrow::path::common

namespace quarrow::path {

std::size_t PathRules::rootLength(std::u16string_view path) const {
  std::size_t length = rootNameLength(path);
  while (length < path.size() && isSeparator(path[length])) {
    ++length;
  }
  return length;
}

std::u16string PathRules::appendPath(std::u16string_view left,
                                     std::u16string_view right) const {
  return common::appendPath(left, right, syntax_);
}

void PathRules::appendPathTo(std::u16string& left,
                             std::u16string_view right) const {
  common::appendPathTo(left, right, syntax_);
}

std::u16string PathRules::parentPath(std::u16string_view path) const {
  return common::parentPath(path, rootLength(path), syntax_);
}

std::u16string PathRules::extension(std::u16string_view path) const {
  return common::extension(path, rootLength(path), syntax_);
}

std::u16string PathRules::removeExtension(std::u16string_view path) const {
  return common::removeExtension(path, rootLength(path), syntax_);
}

bool PathRules::pathsEqual(std::u16string_view a, std::u16string_view b) const {
  std::size_t aName = rootNameLength(a);
  std::size_t bName = rootNameLength(b);
  // Root names compare as exact text, so "c:" and "C:" differ.
  if (a.substr(0, aName) != b.substr(0, bName)) {
    return false;
  }
  std::size_t aRoot = rootLength(a);
  std::size_t bRoot = rootLength(b);
  // Both have a root directory or neither: "/a" differs from "a", and "C:\a" differs from "C:a".
  if ((aRoot > aName) != (bRoot > bName)) {
    return false;
  }
  return common::equalWithSeparatorRuns(a.substr(aRoot), b.substr(bRoot),
                                        syntax_);
}

}  // namespace quarrow::path
