// The shortcuts of the output layer: each must leave exactly what the plain
// way would.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace quarrow::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

const FileIdentity kNoFile{~std::uint64_t{0}, ~std::uint64_t{0}};

// umask can only be read by setting it, so the mask is set to 0 for a moment and then put back.
mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST(EmptyOutputFileTest, IsARegularFileWithTheUsualMode) {
  TempDir dir;
  OutputFile output;
  // Nothing is written: create followed by close alone must leave a real empty file.
  ASSERT_TRUE(output.create(dir.u16("new"), kNoFile, 0));
  ASSERT_TRUE(output.close());
  struct stat status {};
  ASSERT_EQ(stat((dir.path() / "new").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_size, 0);
  // The mode is 0666 with the umask's bits cleared; for example, a mask of 022 gives 0644.
  EXPECT_EQ(status.st_mode & 07777, 0666 & ~currentUmask());
}

TEST(EmptyOutputFileTest, MeetsWhatIsInTheWayAsAnyOtherFile) {
  TempDir dir;
  writeFile(dir.path() / "file", "content");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
  std::filesystem::create_directory(dir.path() / "directory");
  std::filesystem::create_symlink(dir.path() / "target",
                                  dir.path() / "dangling");
  // created is what create should return; close is expected to succeed whether or not create did.
  const struct {
    const char* name;
    bool created;
  } cases[] = {{"file", true},
               {"fifo", false},
               {"directory", false},
               {"dangling", true},
               {"missing/child", false}};
  for (const auto& c : cases) {
    OutputFile output;
    EXPECT_EQ(output.create(dir.u16(c.name), kNoFile, 0), c.created) << c.name;
    EXPECT_TRUE(output.close()) << c.name;
  }
  // An existing file is cut; a dangling link is written through.
  EXPECT_EQ(readFile(dir.path() / "file"), "");
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling"));
  // The dangling link was followed, so its missing target now exists as an empty file.
  EXPECT_EQ(readFile(dir.path() / "target"), "");
}

TEST(CopyFromTest, AppendsTheRangeAfterWhatWasWritten) {
  TempDir dir;
  const std::string data = "0123456789abcdefghij";
  writeFile(dir.path() / "source", data);
  InputFile source;
  ASSERT_TRUE(source.open(dir.u16("source")));
  OutputFile output;
  ASSERT_TRUE(output.create(dir.u16("out"), source.identity(), 10));
  ASSERT_TRUE(output.write("<", 1));
  // Bytes 10 to 14 of the source are "abcde" and bytes 0 to 2 are "012"; the zero-length copy
  // still counts as Copied but adds nothing, giving "<abcde012>".
  EXPECT_EQ(output.copyFrom(source, 10, 5), CopyOutcome::Copied);
  EXPECT_EQ(output.copyFrom(source, 0, 3), CopyOutcome::Copied);
  EXPECT_EQ(output.copyFrom(source, 3, 0), CopyOutcome::Copied);
  ASSERT_TRUE(output.write(">", 1));
  ASSERT_TRUE(output.close());
  EXPECT_EQ(readFile(dir.path() / "out"), "<abcde012>");
}

TEST(CopyFromTest, ASourceThatEndsTooSoonKeepsOnlyTheWholeChunksBefore) {
  TempDir dir;
  // The source is one whole chunk plus 10 bytes.
  const std::string data(kCopyChunkSize + 10, 's');
  writeFile(dir.path() / "source", data);
  InputFile source;
  ASSERT_TRUE(source.open(dir.u16("source")));
  OutputFile output;
  ASSERT_TRUE(output.create(dir.u16("out"), kNoFile, 1));
  ASSERT_TRUE(output.write("head", 4));
  // The second chunk has ten of the twenty bytes asked for: none may stay.
  EXPECT_EQ(output.copyFrom(source, 0, kCopyChunkSize + 20),
            CopyOutcome::SourceEnded);
  // An offset past the end reports SourceEnded and writes nothing.
  EXPECT_EQ(output.copyFrom(source, data.size() + 90, 1),
            CopyOutcome::SourceEnded);
  // Later data lands right after what was there before.
  ASSERT_TRUE(output.write("tail", 4));
  ASSERT_TRUE(output.close());
  // Only the first, complete chunk stays between "head" and "tail"; the partial second chunk is
  // dropped.
  EXPECT_EQ(readFile(dir.path() / "out"),
            "head" + data.substr(0, kCopyChunkSize) + "tail");
}

TEST(CopyFromTest, WhatTheKernelWillNotCopyGoesThroughTheBuffer) {
  TempDir dir;
  // A device: the kernel copies only between regular files.
  InputFile zeros;
  ASSERT_TRUE(zeros.open(u"/dev/zero"));
  OutputFile output;
  ASSERT_TRUE(output.create(dir.u16("out"), kNoFile, 1));
  ASSERT_TRUE(output.write("x", 1));
  // /dev/zero never ends, so both copies go through the buffer in full: 1 byte, then
  // kCopyChunkSize + 100 zeros, then 3 more, giving 1 + kCopyChunkSize + 103 bytes.
  EXPECT_EQ(output.copyFrom(zeros, 0, kCopyChunkSize + 100),
            CopyOutcome::Copied);
  EXPECT_EQ(output.copyFrom(zeros, 5, 3), CopyOutcome::Copied);
  ASSERT_TRUE(output.close());
  EXPECT_EQ(readFile(dir.path() / "out"),
            "x" + std::string(kCopyChunkSize + 103, '\0'));
}

TEST(CopyFromTest, OneObjectWritesOneFileAfterAnother) {
  TempDir dir;
  writeFile(dir.path() / "source", "new");
  writeFile(dir.path() / "second", "old and much longer");
  InputFile source;
  ASSERT_TRUE(source.open(dir.u16("source")));
  OutputFile output;
  for (const char* name : {"first", "second"}) {
    // The same object is created again after close; "second" was 19 bytes long and must end up
    // exactly "new".
    ASSERT_TRUE(output.create(dir.u16(name), source.identity(), 3)) << name;
    EXPECT_EQ(output.copyFrom(source, 0, 3), CopyOutcome::Copied) << name;
    ASSERT_TRUE(output.close()) << name;
    // An existing file is still cut before the copy.
    EXPECT_EQ(readFile(dir.path() / name), "new") << name;
  }
}

}  // namespace
}  // namespace quarrow::platform
