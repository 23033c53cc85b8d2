// File-system layer behaviour that holds on every platform; only the codes
// differ, and they are named once here.

#include "platform/file_system.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/filesystem_error.h"
#include "platform/path.h"
#include "support/expect_throw_msg.h"
#include "support/temp_dir.h"

namespace quarrow {
namespace {

#ifdef _WIN32
// Every test compares against these two names, so the expected codes change with the platform
// while the assertions stay the same.
constexpr platform::ErrorCode kAlreadyExists = 183;  // ERROR_ALREADY_EXISTS
constexpr platform::ErrorCode kPathNotFound = 3;     // ERROR_PATH_NOT_FOUND
#else
// Outside Windows the layer reports errno values, so the POSIX constants are used directly.
constexpr platform::ErrorCode kAlreadyExists = EEXIST;
constexpr platform::ErrorCode kPathNotFound = ENOENT;
#endif

using test::TempDir;
using test::writeFile;

// Every field is all ones. The tests pass this identity to copyFile wherever they do not want any
// target refused as the protected file.
const platform::FileIdentity kNoFile{~std::uint64_t{0}, ~std::uint64_t{0}};

// This delegates to the layer's own narrowPathText, so the expected messages quote paths exactly
// the way filesystem_error does.
std::string narrow(const std::u16string& path) {
  return platform::narrowPathText(path);
}

// The message is built as "operation: system text: quoted paths", with the system text taken
// verbatim from systemMessage.
TEST(FilesystemErrorTest, ComposesOperationSystemTextAndQuotedPaths) {
  std::string text = platform::systemMessage(kAlreadyExists);
  ASSERT_FALSE(text.empty());
  // systemMessage must not end in a line break; otherwise every composed message would carry a
  // break before the ": " that follows it.
  EXPECT_NE(text.back(), '\n');

  filesystem_error one("create_directories", kAlreadyExists, u"out/a");
  EXPECT_EQ(std::string(one.what()),
            "create_directories: " + text + ": \"out/a\"");
  // code() carries the raw platform number, so callers can compare it against the same constants
  // the layer returns.
  EXPECT_EQ(one.code().value(), kAlreadyExists);

  filesystem_error two("copy_file", kPathNotFound, u"src", u"dst");
  EXPECT_EQ(std::string(two.what()),
            "copy_file: " + platform::systemMessage(kPathNotFound) +
                ": \"src\", \"dst\"");

  // An empty path still gets its quotation marks; an empty second path none.
  filesystem_error empty("create_directories", kPathNotFound, u"", u"");
  // The first path is always quoted, even when empty; an empty second path is dropped, so only one
  // "" appears.
  EXPECT_EQ(std::string(empty.what()),
            "create_directories: " + platform::systemMessage(kPathNotFound) +
                ": \"\"");
}

// Catching by the std::exception base shows that code with only generic handlers still gets the
// operation name in what().
TEST(FilesystemErrorTest, IsCaughtAsAStandardException) {
  try {
    throw filesystem_error("absolute", kPathNotFound, u"x");
  } catch (const std::exception& caught) {
    EXPECT_NE(std::string(caught.what()).find("absolute: "), std::string::npos);
  }
}

// Zero means success and must return without throwing. Any other code throws with the same text
// that filesystem_error would compose for those arguments.
TEST(FilesystemErrorTest, ThrowIfFailedThrowsForAFailureCodeOnly) {
  throwIfFailed("copy_file", 0, u"src", u"dst");
  EXPECT_THROW_MSG(throwIfFailed("copy_file", kPathNotFound, u"src", u"dst"),
                   filesystem_error,
                   "copy_file: " + platform::systemMessage(kPathNotFound) +
                       ": \"src\", \"dst\"");
}

// An empty input stays empty instead of becoming the current directory. A relative path is joined
// to the current directory without its parts needing to exist.
TEST(AbsoluteTest, EmptyStaysEmptyAndRelativeJoinsTheCurrentDirectory) {
  EXPECT_EQ(absolute(u""), u"");
  std::u16string current = std::filesystem::current_path().u16string();
  std::u16string result = absolute(u"no-such-dir/sub");
  EXPECT_TRUE(path::native.pathsEqual(
      result, path::native.appendPath(
                  current, path::native.appendPath(u"no-such-dir", u"sub"))))
      << narrow(result);
  // "a/../b/./c" resolves to current/b/c, which shows that absolute also removes "." and ".."
  // names by text.
  EXPECT_TRUE(path::native.pathsEqual(
      absolute(u"a/../b/./c"),
      path::native.appendPath(current, path::native.appendPath(u"b", u"c"))));
}

// For a missing path, a missing ancestor or a file standing as an ancestor, the answer is false
// rather than an exception.
TEST(IsDirectoryTest, AnswersWithoutFailingForMissingPaths) {
  TempDir dir;
  writeFile(dir.path() / "file", "x");
  std::filesystem::create_directory(dir.path() / "sub");
  EXPECT_TRUE(isDirectory(dir.u16()));
  EXPECT_TRUE(isDirectory(dir.u16("sub")));
  EXPECT_FALSE(isDirectory(dir.u16("file")));
  EXPECT_FALSE(isDirectory(dir.u16("missing")));
  EXPECT_FALSE(isDirectory(dir.u16("missing/deeper")));
  // A regular file standing where a directory would be.
  EXPECT_FALSE(isDirectory(dir.u16("file/deeper")));
}

// 0 means success, and that also covers a path that already exists, one with a trailing separator
// and the temporary directory itself.
TEST(CreateDirectoriesTest, CreatesMissingAncestorsAndAcceptsExisting) {
  TempDir dir;
  EXPECT_EQ(platform::createDirectories(dir.u16("a/b/c")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "c"));
  EXPECT_EQ(platform::createDirectories(dir.u16("a/b/c")), 0);
  EXPECT_EQ(platform::createDirectories(dir.u16("a/b/c/")), 0);
  EXPECT_EQ(platform::createDirectories(dir.u16()), 0);
}

TEST(CreateDirectoriesTest, ReportsAFileInTheWay) {
  TempDir dir;
  writeFile(dir.path() / "file", "keep");
  // The last element is a file.
  EXPECT_EQ(platform::createDirectories(dir.u16("file")), kAlreadyExists);
  // An ancestor is a file; the steps below it only fail with not-found codes.
  EXPECT_EQ(platform::createDirectories(dir.u16("file/x/y")), kAlreadyExists);
  // Reporting the file in the way must not have changed or replaced it.
  EXPECT_EQ(test::readFile(dir.path() / "file"), "keep");
  // An empty path is reported as path-not-found, not as success.
  EXPECT_EQ(platform::createDirectories(u""), kPathNotFound);
}

// The new content is shorter than the old one, so exact equality proves the target was truncated
// and not overwritten in place.
TEST(CopyFileTest, ReplacesAnExistingTarget) {
  TempDir dir;
  writeFile(dir.path() / "source", "new content");
  writeFile(dir.path() / "target", "old content that is longer");
  EXPECT_EQ(
      platform::copyFile(dir.u16("source"), dir.u16("target"), kNoFile).code,
      0);
  EXPECT_EQ(test::readFile(dir.path() / "target"), "new content");
}

TEST(CopyFileTest, MissingSourceFailsWithBothPathsInTheMessage) {
  TempDir dir;
  platform::ErrorCode code =
      platform::copyFile(dir.u16("missing"), dir.u16("target"), kNoFile).code;
  // The exact code differs by platform, so only membership in the not-found family is checked.
  ASSERT_NE(code, 0);
  EXPECT_TRUE(platform::isNotFound(code)) << code;
  filesystem_error failure("copy_file", code, dir.u16("missing"),
                           dir.u16("target"));
  EXPECT_EQ(std::string(failure.what()),
            "copy_file: " + platform::systemMessage(code) + ": \"" +
                narrow(dir.u16("missing")) + "\", \"" +
                narrow(dir.u16("target")) + "\"");
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "target"));
}

}  // namespace
}  // namespace quarrow
