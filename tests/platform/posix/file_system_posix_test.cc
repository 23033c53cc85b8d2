// POSIX-only hazards: FIFOs, devices, symbolic links and hard links.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/filesystem_error.h"
#include "support/expect_throw_msg.h"
#include "support/temp_dir.h"
#include "text/utf.h"

namespace quarrow::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Every field is all ones. It is passed wherever no target is meant to be refused as the protected
// file.
const FileIdentity kNoFile{~std::uint64_t{0}, ~std::uint64_t{0}};

// create takes the path, the identity to protect and the expected size. The existing "old" must be
// truncated to exactly the three bytes written.
TEST(OutputFilePosixTest, CreatesAndTruncatesRegularFiles) {
  TempDir dir;
  writeFile(dir.path() / "old", "previous longer content");
  for (const char* name : {"new", "old"}) {
    OutputFile file;
    ASSERT_TRUE(file.create(dir.u16(name), kNoFile, 1)) << name;
    ASSERT_TRUE(file.write("abc", 3));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(readFile(dir.path() / name), "abc");
  }
}

// Opening a FIFO for writing with no reader would hang, so finishing at all is part of this check.
// Directories and the character device /dev/null must be refused too.
TEST(OutputFilePosixTest, RefusesWhatIsNoRegularFileWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
  std::filesystem::create_directory(dir.path() / "directory");
  // Empty files, which may be made in one step, are refused alike.
  for (std::uint64_t size : {0u, 1u}) {
    for (const std::u16string& target : {dir.u16("fifo"), dir.u16("directory"),
                                         std::u16string(u"/dev/null")}) {
      OutputFile file;
      EXPECT_FALSE(file.create(target, kNoFile, size))
          << narrowPathText(target) << " " << size;
    }
  }
}

// The archive is refused whether it is reached by its own name, by a hard link sharing its
// identity or by a symbolic link resolving to it.
TEST(OutputFilePosixTest, RefusesTheProtectedFileByAnyPath) {
  TempDir dir;
  writeFile(dir.path() / "archive", "precious");
  std::filesystem::create_hard_link(dir.path() / "archive",
                                    dir.path() / "hard");
  std::filesystem::create_symlink(dir.path() / "archive", dir.path() / "soft");
  InputFile archive;
  ASSERT_TRUE(archive.open(dir.u16("archive")));
  for (std::uint64_t size : {0u, 1u}) {
    for (const char* name : {"archive", "hard", "soft"}) {
      OutputFile file;
      EXPECT_FALSE(file.create(dir.u16(name), archive.identity(), size))
          << name << " " << size;
    }
  }
  EXPECT_EQ(readFile(dir.path() / "archive"), "precious");
}

// A directory must not open. Whether a FIFO opens is left unsettled, but if it does, its size must
// be unknown rather than a number.
TEST(InputFilePosixTest, RefusesDirectoriesAndNeverBlocksOnAFifo) {
  TempDir dir;
  InputFile directory;
  EXPECT_FALSE(directory.open(dir.u16()));
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
  InputFile fifo;
  if (fifo.open(dir.u16("fifo"))) {
    EXPECT_FALSE(fifo.size().has_value());
  }
}

// readAt returns the number of bytes read. Reading 8 at offset 6 of 10 bytes gives 4, and reading
// at the end gives 0.
TEST(InputFilePosixTest, ReadsByPositionAndStopsAtTheEnd) {
  TempDir dir;
  writeFile(dir.path() / "f", "0123456789");
  InputFile file;
  ASSERT_TRUE(file.open(dir.u16("f")));
  EXPECT_EQ(file.size(), 10u);
  char buffer[8] = {};
  EXPECT_EQ(file.readAt(6, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.readAt(10, buffer, 1), 0u);
  // An offset of 2^64 - 3 plus a length of 8 wraps past 2^64. The read must still report 0 bytes.
  EXPECT_EQ(file.readAt(~std::uint64_t{0} - 2, buffer, 8), 0u);
}

// The codes follow a fixed order of checks. The target's look-up comes first, so a looping target
// gives ELOOP even with a missing source. Then non-regular files give EINVAL, then the same file
// by any path gives EEXIST, and last come the open's own errors.
TEST(CopyFilePosixTest, CodesComeInTheOrderOfTheStandardCopy) {
  TempDir dir;
  writeFile(dir.path() / "f", "content");
  std::filesystem::create_hard_link(dir.path() / "f", dir.path() / "hard");
  std::filesystem::create_symlink(dir.path() / "f", dir.path() / "soft");
  // This link points to itself, so any look-up through it fails with ELOOP.
  std::filesystem::create_symlink(dir.path() / "loop", dir.path() / "loop");
  std::filesystem::create_directory(dir.path() / "d");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
  struct Case {
    const char* source;
    const char* target;
    ErrorCode code;
  } cases[] = {
      // The target's look-up comes first; only not-found lets it pass.
      {"missing", "loop", ELOOP},
      {"missing", "fifo", ENOENT},
      {"missing", "new", ENOENT},
      // Anything but regular files, before the same-file test.
      {"f", "fifo", EINVAL},
      {"fifo", "new", EINVAL},
      {"f", "d", EINVAL},
      {"d", "d", EINVAL},
      {"fifo", "fifo", EINVAL},
      // Never a source onto itself, by any path.
      {"f", "f", EEXIST},
      {"f", "hard", EEXIST},
      {"soft", "hard", EEXIST},
      // The open's own codes.
      {"f", "missing-dir/new", ENOENT},
      {"f", "f/new", ENOTDIR},
  };
  for (const Case& c : cases) {
    CopyResult result = copyFile(dir.u16(c.source), dir.u16(c.target), kNoFile);
    EXPECT_EQ(result.code, c.code) << c.source << " -> " << c.target;
    // With kNoFile, no failure may be reported as hitting the protected file.
    EXPECT_FALSE(result.targetIsProtected);
  }
  // None of the failed copies may have changed f, created "new" or replaced the FIFO.
  EXPECT_EQ(readFile(dir.path() / "f"), "content");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "fifo"));
}

// A target matching the protected identity is reported through targetIsProtected with code 0, not
// as an error, and it is never written.
TEST(CopyFilePosixTest, NeverWritesTheProtectedFileByAnyPath) {
  TempDir dir;
  writeFile(dir.path() / "archive", "precious");
  writeFile(dir.path() / "source", "replacement");
  std::filesystem::create_hard_link(dir.path() / "archive",
                                    dir.path() / "hard");
  std::filesystem::create_symlink(dir.path() / "archive", dir.path() / "soft");
  InputFile archive;
  ASSERT_TRUE(archive.open(dir.u16("archive")));
  // What a target that was swapped after every earlier check would meet.
  for (const char* target : {"archive", "hard", "soft"}) {
    CopyResult result =
        copyFile(dir.u16("source"), dir.u16(target), archive.identity());
    EXPECT_TRUE(result.targetIsProtected) << target;
    EXPECT_EQ(result.code, 0) << target;
  }
  EXPECT_EQ(readFile(dir.path() / "archive"), "precious");
}

// Mode bits are copied masked to 0777, so setuid, setgid and sticky are stripped: 04755 gives 0755
// and 07777 gives 0777. This holds for both new and existing targets.
TEST(CopyFilePosixTest, KeepsPermissionBitsButNoSpecialOnes) {
  struct Case {
    mode_t source;
    mode_t copy;
  } cases[] = {
      {04755, 0755}, {02775, 0775}, {01666, 0666}, {07777, 0777}, {0640, 0640},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir.path() / "source", "program");
    ASSERT_EQ(chmod((dir.path() / "source").c_str(), c.source), 0);
    // A new target and an existing one alike.
    writeFile(dir.path() / "existing", "old");
    for (const char* target : {"new", "existing"}) {
      ASSERT_EQ(copyFile(dir.u16("source"), dir.u16(target), kNoFile).code, 0);
      struct stat status {};
      ASSERT_EQ(stat((dir.path() / target).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, c.copy)
          << std::oct << c.source << " -> " << target;
      EXPECT_EQ(readFile(dir.path() / target), "program");
    }
  }
}

// A file under /sys measures a whole page and delivers a few bytes.
std::optional<std::filesystem::path> shrinkingFile() {
  for (const char* candidate : {"/sys/kernel/mm/transparent_hugepage/enabled",
                                "/sys/power/state", "/sys/kernel/profiling"}) {
    struct stat status {};
    if (stat(candidate, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size == 4096 && access(candidate, R_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

// The copy reads exactly the stat size. /proc/self/status reports 0, so the old target becomes
// empty, and a file claiming 4096 bytes but delivering fewer makes the copy fail with EIO.
TEST(CopyFilePosixTest, CopiesExactlyTheMeasuredSize) {
  TempDir dir;
  // /proc files measure 0 bytes and read more: nothing of that is copied.
  writeFile(dir.path() / "target", "old");
  EXPECT_EQ(copyFile(u"/proc/self/status", dir.u16("target"), kNoFile).code, 0);
  EXPECT_EQ(readFile(dir.path() / "target"), "");
  // A source that delivers fewer bytes than it measured fails the copy.
  if (std::optional<std::filesystem::path> sys = shrinkingFile()) {
    EXPECT_EQ(
        copyFile(decodeUtf8Escaped(sys->native()), dir.u16("short"), kNoFile)
            .code,
        EIO);
  }
}

// One thread appends 26 blocks of 64 KiB after the first MiB while copies are taken over and over.
// At most 1000 copies are kept, so a slow writer cannot grow the vector without bound.
TEST(CopyFilePosixTest, AGrowingSourceGivesAConsistentPrefix) {
  TempDir dir;
  writeFile(dir.path() / "growing", std::string(1 << 20, 's'));
  std::atomic<bool> done = false;
  std::thread writer([&] {
    std::ofstream out(dir.path() / "growing", std::ios::binary | std::ios::app);
    for (char block = 'a'; block <= 'z'; ++block) {
      out << std::string(64 << 10, block) << std::flush;
    }
    done = true;
  });
  std::vector<std::string> copies;
  while (!done && copies.size() < 1000) {
    ASSERT_EQ(copyFile(dir.u16("growing"), dir.u16("copy"), kNoFile).code, 0);
    copies.push_back(readFile(dir.path() / "copy"));
  }
  writer.join();
  // Each copy is the file as it stood at some moment: never a byte past it,
  // never a gap.
  const std::string final = readFile(dir.path() / "growing");
  for (const std::string& copy : copies) {
    ASSERT_LE(copy.size(), final.size());
    // A copy equal to the start of the final file proves it holds no byte from beyond the moment
    // it measured, and no missing block.
    EXPECT_TRUE(final.compare(0, copy.size(), copy) == 0) << copy.size();
  }
}

// Symbolic links are followed, so a link to a directory answers true. A loop is a real error and
// throws with the operation "status", unlike a missing path.
TEST(IsDirectoryPosixTest, FollowsLinksAndFailsOnRealErrors) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "d");
  std::filesystem::create_directory_symlink(dir.path() / "d",
                                            dir.path() / "to-d");
  std::filesystem::create_symlink(dir.path() / "loop", dir.path() / "loop");
  EXPECT_TRUE(quarrow::isDirectory(dir.u16("to-d")));
  EXPECT_THROW_MSG(quarrow::isDirectory(dir.u16("loop")), std::runtime_error,
                   "status: " + systemMessage(ELOOP) + ": \"" +
                       narrowPathText(dir.u16("loop")) + "\"");
}

// ELOOP outranks the not-found codes from the steps below it. A 300-unit name exceeds the 255-byte
// name limit of common file systems, which gives ENAMETOOLONG after "made" was already created.
TEST(CreateDirectoriesPosixTest, KeepsTheMostTellingCode) {
  TempDir dir;
  std::filesystem::create_symlink(dir.path() / "loop", dir.path() / "loop");
  // The loop's code outranks the not-found codes of the steps below it.
  EXPECT_EQ(createDirectories(dir.u16("loop/a/b")), ELOOP);
  // Directories made before a failure stay.
  std::u16string tooLong = dir.u16("made/") + std::u16string(300, u'n');
  EXPECT_EQ(createDirectories(tooLong), ENAMETOOLONG);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "made"));
}

// For rooted input, absolutePath returns 0 and rewrites only the text, with the same results as
// normalizeAbsolute.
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
    std::filesystem::remove(dir.path() / "gone");
    try {
      // The rooted call comes first, so a throw from the relative one cannot skip it. It needs no
      // current directory, so it still gives "/y".
      rooted = quarrow::absolute(u"/x/../y");
      relative = quarrow::absolute(u"rel");
    } catch (const std::exception& caught) {
      failure = caught.what();
    }
    // The old current directory is restored inside the block, before TempDir's destructor removes
    // the tree and before any assertion can fail.
    std::filesystem::current_path(previous);
  }
  EXPECT_EQ(rooted, u"/y");
  EXPECT_EQ(failure, "absolute: " + systemMessage(ENOENT) + ": \"rel\"");
}

}  // namespace
}  // namespace quarrow::platform
