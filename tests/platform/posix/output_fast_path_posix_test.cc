// The shortcuts of the output layer: each must leave exactly what the plain
// way would, and step aside without a trace when it cannot.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "support/temp_dir.h"

namespace quarrow::platform {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const FileIdentity kNoFile{~std::uint64_t{0}, ~std::uint64_t{0}};

mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST(CreateEmptyFileTest, MakesAnEmptyRegularFileWithTheUsualMode) {
  TempDir dir;
  ASSERT_TRUE(createEmptyFile(dir.u16("new")));
  struct stat status {};
  ASSERT_EQ(stat((dir.path() / "new").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_size, 0);
  EXPECT_EQ(status.st_mode & 07777, 0666 & ~currentUmask());
}

TEST(CreateEmptyFileTest, StepsAsideForAnythingInTheWay) {
  TempDir dir;
  writeFile(dir.path() / "file", "content");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
  std::filesystem::create_directory(dir.path() / "directory");
  std::filesystem::create_symlink(dir.path() / "target",
                                  dir.path() / "dangling");
  for (const char* name :
       {"file", "fifo", "directory", "dangling", "missing/child"}) {
    EXPECT_FALSE(createEmptyFile(dir.u16(name))) << name;
  }
  // Nothing was cut, replaced or made behind a link.
  EXPECT_EQ(readFile(dir.path() / "file"), "content");
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "target"));
}

char scratch[16];

// Copies with copyFrom, and by hand where it fails, as the walk does.
void append(OutputFile& output, InputFile& source, std::uint64_t offset,
            const std::string& bytes) {
  if (!output.copyFrom(source, offset, bytes.size(), scratch, sizeof scratch)) {
    ASSERT_TRUE(output.write(bytes.data(), bytes.size()));
  }
}

TEST(CopyFromTest, AppendsTheRangeAfterWhatWasWritten) {
  TempDir dir;
  const std::string data = "0123456789abcdefghij";
  writeFile(dir.path() / "source", data);
  InputFile source;
  ASSERT_TRUE(source.open(dir.u16("source")));
  OutputFile output;
  ASSERT_TRUE(output.create(dir.u16("out"), source.identity()));
  ASSERT_TRUE(output.write("<", 1));
  append(output, source, 10, data.substr(10, 5));
  append(output, source, 0, data.substr(0, 3));
  ASSERT_TRUE(output.write(">", 1));
  ASSERT_TRUE(output.close());
  EXPECT_EQ(readFile(dir.path() / "out"), "<abcde012>");
}

TEST(CopyFromTest, ASourceThatEndsTooSoonLeavesTheFileAsItWas) {
  TempDir dir;
  writeFile(dir.path() / "source", "0123456789");
  InputFile source;
  ASSERT_TRUE(source.open(dir.u16("source")));
  OutputFile output;
  ASSERT_TRUE(output.create(dir.u16("out"), kNoFile));
  ASSERT_TRUE(output.write("head", 4));
  // Six bytes are there, ten are asked for: none of them may stay.
  EXPECT_FALSE(output.copyFrom(source, 4, 10, scratch, sizeof scratch));
  EXPECT_FALSE(output.copyFrom(source, 100, 1, scratch, sizeof scratch));
  // Later data lands right after what was there before.
  ASSERT_TRUE(output.write("tail", 4));
  ASSERT_TRUE(output.close());
  EXPECT_EQ(readFile(dir.path() / "out"), "headtail");
}

TEST(CopyFromTest, WhatTheKernelWillNotCopyGoesThroughTheScratchBuffer) {
  TempDir dir;
  // A device: the kernel copies only between regular files.
  InputFile zeros;
  ASSERT_TRUE(zeros.open(u"/dev/zero"));
  OutputFile output;
  ASSERT_TRUE(output.create(dir.u16("out"), kNoFile));
  ASSERT_TRUE(output.write("x", 1));
  ASSERT_TRUE(output.copyFrom(zeros, 0, 100, scratch, sizeof scratch));
  ASSERT_TRUE(output.copyFrom(zeros, 5, 3, scratch, sizeof scratch));
  ASSERT_TRUE(output.close());
  EXPECT_EQ(readFile(dir.path() / "out"), "x" + std::string(103, '\0'));
}

TEST(CopyFromTest, AnExistingFileIsStillCutBeforeTheCopy) {
  TempDir dir;
  writeFile(dir.path() / "source", "new");
  writeFile(dir.path() / "out", "old and much longer");
  InputFile source;
  ASSERT_TRUE(source.open(dir.u16("source")));
  OutputFile output;
  ASSERT_TRUE(output.create(dir.u16("out"), source.identity()));
  append(output, source, 0, "new");
  ASSERT_TRUE(output.close());
  EXPECT_EQ(readFile(dir.path() / "out"), "new");
}

}  // namespace
}  // namespace quarrow::platform
