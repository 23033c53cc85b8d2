// POSIX-only hazards: FIFOs, devices, symbolic links and hard links.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "extract/file_system.h"
#include "platform/fs.h"
#include "support/expect_throw_msg.h"
#include "support/temp_dir.h"

namespace quarrow::platform {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// An identity with every bit of both fields set, passed wherever a test protects no particular
// file; the tests expect it to match none of the files they make.
const FileIdentity kNoFile{~std::uint64_t{0}, ~std::uint64_t{0}};

// The names run "new" then "old": a missing file is created, and the 23-byte "old" is cut so that
// only the 3 bytes written remain.
TEST(OutputFilePosixTest, CreatesAndTruncatesRegularFiles) {
  TempDir dir;
  writeFile(dir.path() / "old", "previous longer content");
  for (const char* name : {"new", "old"}) {
    OutputFile file;
    ASSERT_TRUE(file.create(dir.u16(name), kNoFile)) << name;
    ASSERT_TRUE(file.write("abc", 3));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(readFile(dir.path() / name), "abc");
  }
}

TEST(OutputFilePosixTest, RefusesWhatIsNoRegularFileWithoutBlocking) {
  TempDir dir;
  // Plainly opening a FIFO for writing would wait for a reader, so this test only finishes if
  // create refuses it without that wait; /dev/null stands for a character device.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
  std::filesystem::create_directory(dir.path() / "directory");
  for (const std::u16string& target :
       {dir.u16("fifo"), dir.u16("directory"), std::u16string(u"/dev/null")}) {
    OutputFile file;
    EXPECT_FALSE(file.create(target, kNoFile));
  }
}

TEST(OutputFilePosixTest, RefusesTheProtectedFileByAnyPath) {
  TempDir dir;
  writeFile(dir.path() / "archive", "precious");
  // The hard link and the symlink both reach the same file as "archive", so create must match the
  // identity behind every name, not the spelling of the path.
  std::filesystem::create_hard_link(dir.path() / "archive",
                                    dir.path() / "hard");
  std::filesystem::create_symlink(dir.path() / "archive", dir.path() / "soft");
  InputFile archive;
  ASSERT_TRUE(archive.open(dir.u16("archive")));
  for (const char* name : {"archive", "hard", "soft"}) {
    OutputFile file;
    EXPECT_FALSE(file.create(dir.u16(name), archive.identity())) << name;
  }
  // The content left unchanged shows that no refused create truncated the file before refusing it.
  EXPECT_EQ(readFile(dir.path() / "archive"), "precious");
}

TEST(InputFilePosixTest, RefusesDirectoriesAndNeverBlocksOnAFifo) {
  TempDir dir;
  InputFile directory;
  EXPECT_FALSE(directory.open(dir.u16()));
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
  InputFile fifo;
  // Whether a FIFO opens is left open; if it does, size() must have no value, since a FIFO has no
  // length.
  if (fifo.open(dir.u16("fifo"))) {
    EXPECT_FALSE(fifo.size().has_value());
  }
}

TEST(InputFilePosixTest, ReadsByPositionAndStopsAtTheEnd) {
  TempDir dir;
  writeFile(dir.path() / "f", "0123456789");
  InputFile file;
  ASSERT_TRUE(file.open(dir.u16("f")));
  EXPECT_EQ(file.size(), 10u);
  char buffer[8] = {};
  // The 10-byte file asked for 8 bytes from offset 6 yields only the 4 left, "6789"; at offset 10
  // nothing remains; an offset 2 below the top of the range must give 0, not wrap past the end.
  EXPECT_EQ(file.readAt(6, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.readAt(10, buffer, 1), 0u);
  EXPECT_EQ(file.readAt(~std::uint64_t{0} - 2, buffer, 8), 0u);
}

TEST(CopyFilePosixTest, NeverTruncatesASourceOntoItself) {
  TempDir dir;
  writeFile(dir.path() / "f", "content");
  std::filesystem::create_hard_link(dir.path() / "f", dir.path() / "g");
  EXPECT_EQ(copyFile(dir.u16("f"), dir.u16("f")), EEXIST);
  // "g" is a hard link to "f", so this copy would also truncate its own source; EEXIST is expected
  // in both cases, and the content stays.
  EXPECT_EQ(copyFile(dir.u16("f"), dir.u16("g")), EEXIST);
  EXPECT_EQ(readFile(dir.path() / "f"), "content");
}

TEST(CopyFilePosixTest, RefusesAFifoTargetWithoutOpeningIt) {
  TempDir dir;
  writeFile(dir.path() / "f", "content");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
  // The FIFO target is refused with EINVAL.
  EXPECT_EQ(copyFile(dir.u16("f"), dir.u16("fifo")), EINVAL);
  // A missing source is reported before the target is judged.
  EXPECT_EQ(copyFile(dir.u16("missing"), dir.u16("fifo")), ENOENT);
}

TEST(IsDirectoryPosixTest, FollowsLinksAndFailsOnRealErrors) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "d");
  std::filesystem::create_directory_symlink(dir.path() / "d",
                                            dir.path() / "to-d");
  // A link that points at itself, so resolving it fails with ELOOP.
  std::filesystem::create_symlink(dir.path() / "loop", dir.path() / "loop");
  EXPECT_TRUE(quarrow::isDirectory(dir.u16("to-d")));
  // The message is the operation name, the system text and the quoted path in narrow form.
  EXPECT_THROW_MSG(quarrow::isDirectory(dir.u16("loop")), std::runtime_error,
                   "status: " + systemMessage(ELOOP) + ": \"" +
                       narrowPathText(dir.u16("loop")) + "\"");
}

TEST(CreateDirectoriesPosixTest, KeepsTheMostTellingCode) {
  TempDir dir;
  std::filesystem::create_symlink(dir.path() / "loop", dir.path() / "loop");
  // The loop's code outranks the not-found codes of the steps below it.
  EXPECT_EQ(createDirectories(dir.u16("loop/a/b")), ELOOP);
  // Directories made before a failure stay.
  std::u16string tooLong = dir.u16("made/") + std::u16string(300, u'n');
  // The single 300-unit component draws ENAMETOOLONG, which only happens after "made" was already
  // created.
  EXPECT_EQ(createDirectories(tooLong), ENAMETOOLONG);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "made"));
}

// Purely textual cleanup: "/.." stays at the root, a trailing slash is kept, and a doubled leading
// slash becomes one.
TEST(AbsolutePosixTest, CleansTheTextWithoutTouchingTheDisk) {
  struct Case {
    std::u16string input;
    std::u16string expected;
  } cases[] = {
      {u"/a//b/./c", u"/a/b/c"}, {u"/a/b/..", u"/a"},
      {u"/a/b/.", u"/a/b"},      {u"/..", u"/"},
      {u"/a/b/", u"/a/b/"},      {u"//a", u"/a"},
  };
  for (const auto& c : cases) {
    std::u16string result;
    EXPECT_EQ(absolutePath(c.input, result), 0);
    EXPECT_EQ(result, c.expected) << narrowPathText(c.input);
  }
}

TEST(AbsolutePosixTest, ARemovedCurrentDirectoryFailsRelativePathsOnly) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::u16string relative;
  std::u16string rooted;
  std::string failure;
  {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "gone");
    std::filesystem::current_path(dir.path() / "gone");
    // The process now sits in a directory that no longer exists, so only paths that need the
    // current directory can fail.
    std::filesystem::remove(dir.path() / "gone");
    try {
      // The rooted path is expected to be done before the relative one throws, so rooted keeps its
      // value even though the catch follows.
      rooted = quarrow::absolute(u"/x/../y");
      relative = quarrow::absolute(u"rel");
    } catch (const std::exception& caught) {
      failure = caught.what();
    }
    // The old directory is restored inside the block, before TempDir is destroyed and before any
    // check can end the test.
    std::filesystem::current_path(previous);
  }
  EXPECT_EQ(rooted, u"/y");
  EXPECT_EQ(failure, "absolute: " + systemMessage(ENOENT) + ": \"rel\"");
}

}  // namespace
}  // namespace quarrow::platform
