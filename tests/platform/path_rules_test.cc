/*
 * Checks the path-text rules for Windows and POSIX with table-driven cases: each row holds inputs
 * and the expected result, and a loop compares every row against windows::rules or posix::rules.
 * Paths are UTF-16 string views throughout, and failures print them as UTF-8 through show. The
 * Windows tables cover drive designators, server names, device prefixes and stream names after
 * ':'. The POSIX tables show that '\' and ':' are ordinary characters there. The last test ties
 * path::native to one of the two rule sets depending on the platform being built.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/path.h"
#include "text/utf.h"

namespace quarrow::path {
namespace {

// UTF-8 in failure output is easier to read than UTF-16.
std::string show(std::u16string_view text) {
  // This is used only for the text streamed on failure, so its encoding never affects whether a
  // case passes.
  return encodeUtf8Escaped(text);
}

// This is one row for appendPath, shared by the Windows and POSIX tables: left joined with right
// must equal joined.
struct AppendCase {
  std::u16string_view left;
  std::u16string_view right;
  std::u16string_view joined;
};

// This is one path checked three ways. withoutExtension is not always the path minus the
// extension: on Windows a stream suffix is dropped too, so "file.txt:s.x" gives extension ".txt"
// and leaves "file".
struct PartsCase {
  std::u16string_view path;
  std::u16string_view parent;
  std::u16string_view extension;
  std::u16string_view withoutExtension;
};

// Each row is run in both orders, so pathsEqual must be symmetric.
struct EqualityCase {
  std::u16string_view a;
  std::u16string_view b;
  bool equal;
};

// A separator is inserted unless left is empty, already ends in a separator, or is a bare drive
// designator. So "C:" + "a" gives "C:a", while "1:" is not a drive and gives "1:\a". After a
// device prefix, "C:" also gets a separator.
TEST(WindowsPathRulesTest, AppendPath) {
  const AppendCase cases[] = {
      {u"C:\\out", u"a", u"C:\\out\\a"},
      {u"C:\\out\\", u"a", u"C:\\out\\a"},
      {u"C:\\out/", u"a", u"C:\\out/a"},
      {u"", u"a", u"a"},
      {u"a", u"b", u"a\\b"},
      {u"C:", u"a", u"C:a"},
      // Only a bare drive designator joins without a separator.
      {u"C:a", u"b", u"C:a\\b"},
      {u"\\\\?\\C:", u"a", u"\\\\?\\C:\\a"},
      {u"\\\\server", u"a", u"\\\\server\\a"},
      {u"1:", u"a", u"1:\\a"},
      {u"C:\\out", u"a\\b", u"C:\\out\\a\\b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::rules.appendPath(c.left, c.right), c.joined)
        << show(c.left) << " + " << show(c.right);
  }
}

// parentPath drops the last name and the separators before it, but never shortens the root. The
// extension starts at the last '.' in the last name, unless that dot is its first unit or the name
// is "..". For example, "..." has its last dot at index 2, so the extension is "." and
// removeExtension leaves "..".
TEST(WindowsPathRulesTest, ParentExtensionAndRemoveExtension) {
  const PartsCase cases[] = {
      {u"C:\\out\\a", u"C:\\out", u"", u"C:\\out\\a"},
      {u"C:\\a", u"C:\\", u"", u"C:\\a"},
      {u"C:/out//a", u"C:/out", u"", u"C:/out//a"},
      {u"C:\\d\\app.asar.bak", u"C:\\d", u".bak", u"C:\\d\\app.asar"},
      {u"C:/d/.bak", u"C:/d", u"", u"C:/d/.bak"},
      {u"C:\\d\\x.", u"C:\\d", u".", u"C:\\d\\x"},
      {u"C:/d/..", u"C:/d", u"", u"C:/d/.."},
      {u"C:\\d\\app.BAK", u"C:\\d", u".BAK", u"C:\\d\\app"},
      // A trailing separator leaves an empty last name.
      {u"C:\\out\\", u"C:\\out", u"", u"C:\\out\\"},
      {u"C:\\d\\a.b\\", u"C:\\d\\a.b", u"", u"C:\\d\\a.b\\"},
      {u"C:\\d.x\\name", u"C:\\d.x", u"", u"C:\\d.x\\name"},
      {u"C:\\d\\.", u"C:\\d", u"", u"C:\\d\\."},
      {u"C:\\d\\...", u"C:\\d", u".", u"C:\\d\\.."},
      {u"C:\\d\\..x", u"C:\\d", u".x", u"C:\\d\\."},
      {u"C:\\d\\.x.y", u"C:\\d", u".y", u"C:\\d\\.x"},
      // A ':' in the last name starts a stream name.
      {u"C:\\d\\file.txt:s.x", u"C:\\d", u".txt", u"C:\\d\\file"},
      {u"C:\\d\\file:s.txt", u"C:\\d", u"", u"C:\\d\\file"},
      {u"C:\\d\\x.:s", u"C:\\d", u".", u"C:\\d\\x"},
      {u"C:\\d\\.bak:s", u"C:\\d", u"", u"C:\\d\\.bak"},
      {u"C:\\d\\..:s", u"C:\\d", u"", u"C:\\d\\.."},
      {u"C:\\d\\a:", u"C:\\d", u"", u"C:\\d\\a"},
      // A root is its own parent, and nothing in it is an extension.
      {u"C:\\", u"C:\\", u"", u"C:\\"},
      {u"C:", u"C:", u"", u"C:"},
      {u"\\", u"\\", u"", u"\\"},
      {u"//", u"//", u"", u"//"},
      {u"\\\\srv.x", u"\\\\srv.x", u"", u"\\\\srv.x"},
      {u"\\\\srv.x\\", u"\\\\srv.x\\", u"", u"\\\\srv.x\\"},
      {u"\\\\?\\", u"\\\\?\\", u"", u"\\\\?\\"},
      {u"", u"", u"", u""},
      // Drive-relative, relative and rooted paths.
      {u"C:a.b", u"C:", u".b", u"C:a"},
      {u"C:a\\b", u"C:a", u"", u"C:a\\b"},
      {u"a.b", u"", u".b", u"a"},
      {u"a\\b.c", u"a", u".c", u"a\\b"},
      {u"a.b:c", u"", u".b", u"a"},
      {u"\\a", u"\\", u"", u"\\a"},
      // Server names and device prefixes stay whole.
      {u"\\\\server\\share\\x.txt", u"\\\\server\\share", u".txt",
       u"\\\\server\\share\\x"},
      {u"\\\\server\\share", u"\\\\server\\", u"", u"\\\\server\\share"},
      {u"\\\\?\\C:\\x", u"\\\\?\\C:", u"", u"\\\\?\\C:\\x"},
      // After a device prefix, "C:" is a name like any other.
      {u"\\\\?\\C:", u"\\\\?\\", u"", u"\\\\?\\C"},
      {u"//?/C:/x.y", u"//?/C:", u".y", u"//?/C:/x"},
      {u"\\??\\C:\\a.b", u"\\??\\C:", u".b", u"\\??\\C:\\a"},
      {u"\\\\.\\COM1", u"\\\\.\\", u"", u"\\\\.\\COM1"},
  };
  // All three functions are checked on the same row, so one table keeps parent, extension and stem
  // consistent with each other.
  for (const auto& c : cases) {
    EXPECT_EQ(windows::rules.parentPath(c.path), c.parent) << show(c.path);
    EXPECT_EQ(windows::rules.extension(c.path), c.extension) << show(c.path);
    EXPECT_EQ(windows::rules.removeExtension(c.path), c.withoutExtension)
        << show(c.path);
  }
}

// rootNameLength counts a drive designator, a server name or a device prefix. rootLength adds the
// run of separators after it. "C:/\a" gives 2 and 4, because both kinds of separator are taken,
// and "//server//share" gives 8 and 10. A drive letter must be an ASCII letter, so "1:" and "é:"
// give 0.
TEST(WindowsPathRulesTest, RootNames) {
  const struct {
    std::u16string_view path;
    std::size_t rootName;
    std::size_t root;
  } cases[] = {
      {u"", 0, 0},
      {u"a", 0, 0},
      {u"a\\b", 0, 0},
      {u"C:", 2, 2},
      {u"C:a", 2, 2},
      {u"z:\\a", 2, 3},
      {u"C:/\\a", 2, 4},
      {u"1:\\a", 0, 0},
      {u"\u00E9:\\a", 0, 0},
      {u"\\a", 0, 1},
      {u"/a", 0, 1},
      {u"\\\\", 0, 2},
      {u"\\\\\\a", 0, 3},
      {u"\\\\server", 8, 8},
      {u"\\\\server\\share\\x", 8, 9},
      {u"//server//share", 8, 10},
      {u"\\/server", 8, 8},
      {u"\\\\?\\C:\\x", 3, 4},
      {u"//?/C:/x", 3, 4},
      {u"\\/?\\x", 3, 4},
      {u"\\\\.\\COM1", 3, 4},
      {u"\\??\\C:\\x", 3, 4},
      {u"/?\?/C:", 3, 4},
      {u"\\\\?\\", 3, 4},
      // Without the separator after it, "\\?" is an ordinary server name.
      {u"\\\\?", 3, 3},
      {u"\\\\?x\\y", 4, 5},
      {u"\\??", 0, 1},
      {u"\\??x\\", 0, 1},
      {u"\\?\\x", 0, 1},
  };
  // Both lengths come from the same row, so the root directory's separators always follow the root
  // name without overlap.
  for (const auto& c : cases) {
    EXPECT_EQ(windows::rootNameLength(c.path), c.rootName) << show(c.path);
    EXPECT_EQ(windows::rules.rootLength(c.path), c.root) << show(c.path);
  }
}

// Paths are compared unit by unit and case-sensitively, and a run of separators of either kind
// matches any other run, except inside a root name. "\\\a" equals "\a" because three leading
// separators form no server name and count only as a root directory (root 3 above).
TEST(WindowsPathRulesTest, PathsEqual) {
  const EqualityCase cases[] = {
      {u"", u"", true},
      {u"a", u"a", true},
      {u"C:\\a\\b", u"C:/a//b", true},
      {u"C:\\a", u"C:\\\\a", true},
      {u"C:\\", u"C:/", true},
      {u"C:\\a\\", u"C:\\a//", true},
      {u"C:a", u"C:a", true},
      {u"\\\\server\\share", u"\\\\server/share", true},
      {u"\\\\?\\C:\\x", u"\\\\?\\C:/x", true},
      {u"\\\\\\a", u"\\a", true},
      {u".bak", u".bak", true},
      // Letter case counts, in the root name too.
      {u".bak", u".BAK", false},
      {u"C:\\a", u"c:\\a", false},
      {u"\\\\Server\\a", u"\\\\server\\a", false},
      // Root names are compared unit for unit, separators included.
      {u"\\\\?\\C:\\x", u"//?/C:/x", false},
      {u"\\\\server\\x", u"//server/x", false},
      {u"\\\\server\\x", u"\\server\\x", false},
      // A root directory on one side only.
      {u"C:\\a", u"C:a", false},
      {u"C:", u"C:\\", false},
      {u"\\a", u"a", false},
      // A run of separators matches only a run.
      {u"C:\\a\\", u"C:\\a", false},
      {u"a\\b", u"ab", false},
      {u"C:\\a", u"C:\\a\\b", false},
      {u"a", u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::rules.pathsEqual(c.a, c.b), c.equal)
        << show(c.a) << " vs " << show(c.b);
    // The reversed call guards against a comparison that only holds with one argument on the left.
    EXPECT_EQ(windows::rules.pathsEqual(c.b, c.a), c.equal)
        << show(c.b) << " vs " << show(c.a);
  }
}

// Both solidi separate names, but ':' does not, even though it ends a drive designator.
TEST(WindowsPathRulesTest, BothSolidiAreSeparators) {
  EXPECT_TRUE(windows::rules.isSeparator(u'\\'));
  EXPECT_TRUE(windows::rules.isSeparator(u'/'));
  EXPECT_FALSE(windows::rules.isSeparator(u':'));
}

// Only '/' counts as a separator here, so "/out\" gets another '/' appended after its backslash.
TEST(PosixPathRulesTest, AppendPath) {
  const AppendCase cases[] = {
      {u"/out", u"a", u"/out/a"},
      {u"/out/", u"a", u"/out/a"},
      {u"/", u"a", u"/a"},
      {u"", u"a", u"a"},
      {u"a", u"b", u"a/b"},
      {u"a", u"b/c", u"a/b/c"},
      // ':' and '\' are ordinary characters.
      {u"C:", u"a", u"C:/a"},
      {u"/out\\", u"a", u"/out\\/a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::rules.appendPath(c.left, c.right), c.joined)
        << show(c.left) << " + " << show(c.right);
  }
}

// Because ':' and '\' are ordinary here, "/d/file.txt:s" has the extension ".txt:s", and
// "/d/a.b\c" has ".b\c".
TEST(PosixPathRulesTest, ParentExtensionAndRemoveExtension) {
  const PartsCase cases[] = {
      {u"/out/a", u"/out", u"", u"/out/a"},
      {u"/a", u"/", u"", u"/a"},
      {u"/out//a", u"/out", u"", u"/out//a"},
      {u"/d/app.asar.bak", u"/d", u".bak", u"/d/app.asar"},
      {u"/d/.bak", u"/d", u"", u"/d/.bak"},
      {u"/d/x.", u"/d", u".", u"/d/x"},
      {u"/d/..", u"/d", u"", u"/d/.."},
      {u"/d/app.BAK", u"/d", u".BAK", u"/d/app"},
      {u"/out/", u"/out", u"", u"/out/"},
      {u"/d.x/name", u"/d.x", u"", u"/d.x/name"},
      {u"/d/.", u"/d", u"", u"/d/."},
      {u"/d/...", u"/d", u".", u"/d/.."},
      {u"/d/.x.y", u"/d", u".y", u"/d/.x"},
      {u"/", u"/", u"", u"/"},
      {u"//", u"//", u"", u"//"},
      {u"//a", u"//", u"", u"//a"},
      {u"", u"", u"", u""},
      {u"a.b", u"", u".b", u"a"},
      {u"a/b.c", u"a", u".c", u"a/b"},
      // ':' is ordinary: no stream names and no drive designators.
      {u"/d/file.txt:s", u"/d", u".txt:s", u"/d/file"},
      {u"/d/file:s.txt", u"/d", u".txt", u"/d/file:s"},
      {u"/d/a:", u"/d", u"", u"/d/a:"},
      {u"C:a.b", u"", u".b", u"C:a"},
      // '\' is ordinary too.
      {u"C:\\d\\x.y", u"", u".y", u"C:\\d\\x"},
      {u"/d/a\\b.c", u"/d", u".c", u"/d/a\\b"},
      {u"/d/a.b\\c", u"/d", u".b\\c", u"/d/a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::rules.parentPath(c.path), c.parent) << show(c.path);
    EXPECT_EQ(posix::rules.extension(c.path), c.extension) << show(c.path);
    EXPECT_EQ(posix::rules.removeExtension(c.path), c.withoutExtension)
        << show(c.path);
  }
}

// The root is just the leading run of '/', so "//a" gives 2. No other form, drive or backslash
// makes a root.
TEST(PosixPathRulesTest, RootsAndSeparators) {
  const struct {
    std::u16string_view path;
    std::size_t root;
  } cases[] = {
      {u"", 0},   {u"a", 0},   {u"a/", 0},  {u"/", 1},
      {u"/a", 1}, {u"//a", 2}, {u"\\a", 0}, {u"C:/a", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::rules.rootLength(c.path), c.root) << show(c.path);
  }
  EXPECT_TRUE(posix::rules.isSeparator(u'/'));
  EXPECT_FALSE(posix::rules.isSeparator(u'\\'));
  EXPECT_FALSE(posix::rules.isSeparator(u':'));
}

// Separator runs collapse, so "/" equals "//" even though their rootLength values are 1 and 2.
// Letter case always counts.
TEST(PosixPathRulesTest, PathsEqual) {
  const EqualityCase cases[] = {
      {u"", u"", true},
      {u"/a/b", u"//a///b", true},
      {u"a/b", u"a//b", true},
      {u"/", u"//", true},
      {u"/a/", u"/a//", true},
      {u"/a.bak", u"/a.bak", true},
      {u"/a", u"a", false},
      {u"a/", u"a", false},
      {u"a/b", u"ab", false},
      {u"/A", u"/a", false},
      {u"/a.bak", u"/a.BAK", false},
      {u"a\\b", u"a/b", false},
      {u"a", u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::rules.pathsEqual(c.a, c.b), c.equal)
        << show(c.a) << " vs " << show(c.b);
    EXPECT_EQ(posix::rules.pathsEqual(c.b, c.a), c.equal)
        << show(c.b) << " vs " << show(c.a);
  }
}

// Runs of separators collapse and "." names vanish. ".." removes the name before it and stops at
// the root. For example, "/a/b/../c" removes b and gives "/a/c", and "/a/../../b" cannot climb
// above "/" and gives "/b".
TEST(PosixPathRulesTest, NormalizeAbsolute) {
  const struct {
    std::u16string_view path;
    std::u16string_view normalized;
  } cases[] = {
      {u"/", u"/"},
      {u"//", u"/"},
      {u"/a/b", u"/a/b"},
      {u"/a//b", u"/a/b"},
      {u"///a", u"/a"},
      {u"/a/./b", u"/a/b"},
      {u"/a/b/../c", u"/a/c"},
      {u"/a/../../b", u"/b"},
      {u"/..", u"/"},
      {u"/../a", u"/a"},
      {u"/.", u"/"},
      // A trailing "/." or "/.." leaves no separator behind...
      {u"/a/.", u"/a"},
      {u"/a/b/..", u"/a"},
      {u"/a/..", u"/"},
      // ...but a separator at the very end is kept.
      {u"/a/", u"/a/"},
      {u"/a//", u"/a/"},
      {u"/a/./", u"/a/"},
      {u"/a/b/../", u"/a/"},
      {u"/a/../", u"/"},
      {u"/./", u"/"},
      // Only "." and ".." are special.
      {u"/...", u"/..."},
      {u"/a/.b/..c/b..", u"/a/.b/..c/b.."},
      {u"/a\\..\\b", u"/a\\..\\b"},
  };
  // Only rooted inputs appear here; no case shows what a relative input gives.
  for (const auto& c : cases) {
    EXPECT_EQ(posix::normalizeAbsolute(c.path), c.normalized) << show(c.path);
  }
}

// The native rules must be the very same object, compared by address, not just rules that behave
// alike.
TEST(NativePathRulesTest, AreTheRunningPlatformsRules) {
#ifdef _WIN32
  EXPECT_EQ(&native, &windows::rules);
#else
  EXPECT_EQ(&native, &posix::rules);
#endif
}

}  // namespace
}  // namespace quarrow::path
