// Output-path hazards that only POSIX can set up: FIFOs, devices, symbolic
// links, file-size limits and argument bytes that are not UTF-8.

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quarrow {
namespace {

using test::failureLine;
using test::kFailed;
using test::makeArchive;
using test::runQuarrow;
using test::TempDir;

// A FIFO and a symbolic link to /dev/null wait at the output path of a data-area file; creating
// the file must refuse both and return, where opening the FIFO for writing with no reader would
// block.
TEST(PosixHazardTest, DataAreaFileOntoAFifoOrDeviceFailsWithoutBlocking) {
  TempDir dir;
  test::writeFile(
      dir.path() / "a.asar",
      makeArchive(R"({"files":{"f":{"size":1,"offset":"0"}}})", "x"));
  std::filesystem::create_directory(dir.path() / "fifo-out");
  ASSERT_EQ(mkfifo((dir.path() / "fifo-out" / "f").c_str(), 0666), 0);
  std::filesystem::create_directory(dir.path() / "device-out");
  std::filesystem::create_symlink("/dev/null", dir.path() / "device-out" / "f");
  // The same archive is run into each prepared directory, so only what waits at f differs.
  for (const char* output : {"fifo-out", "device-out"}) {
    test::ProcessResult result =
        runQuarrow({dir.path() / "a.asar", dir.path() / output});
    EXPECT_EQ(result.exitCode, 1) << output;
    EXPECT_EQ(result.err, failureLine("Cannot create an extracted file"))
        << output;
  }
  // The refusal leaves the FIFO in place rather than replacing it.
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "fifo-out" / "f"));
}

// For an unpacked entry the failure is copy_file's own, with EINVAL and both paths quoted, not the
// extractor's line for creating a file.
TEST(PosixHazardTest, UnpackedCopyOntoAFifoOrDeviceIsTheCopysOwnFailure) {
  for (bool fifo : {true, false}) {
    TempDir dir;
    test::writeFile(dir.path() / "a.asar",
                    makeArchive(R"({"files":{"u":{"unpacked":true}}})"));
    std::filesystem::create_directory(dir.path() / "a.asar.unpacked");
    test::writeFile(dir.path() / "a.asar.unpacked" / "u", "content");
    std::filesystem::create_directory(dir.path() / "out");
    if (fifo) {
      ASSERT_EQ(mkfifo((dir.path() / "out" / "u").c_str(), 0666), 0);
    } else {
      std::filesystem::create_symlink("/dev/null", dir.path() / "out" / "u");
    }
    test::ProcessResult result =
        runQuarrow({dir.path() / "a.asar", dir.path() / "out"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(
        result.err,
        failureLine("copy_file: " + std::string(std::strerror(EINVAL)) +
                    ": \"" + (dir.path() / "a.asar.unpacked" / "u").string() +
                    "\", \"" + (dir.path() / "out" / "u").string() + "\""))
        << (fifo ? "fifo" : "device");
  }
}

// An unpacked entry named like the archive threatens the archive itself, and an output directory
// equal to the unpacked directory makes each copy's destination its own source.
TEST(PosixHazardTest, UnpackedCopyNeverLandsOnTheArchiveOrTruncatesItsSource) {
  TempDir dir;
  const std::string archive =
      makeArchive(R"({"files":{"a.asar":{"unpacked":true},
                                                      "u":{"unpacked":true}}})");
  test::writeFile(dir.path() / "a.asar", archive);
  std::filesystem::create_directory(dir.path() / "a.asar.unpacked");
  test::writeFile(dir.path() / "a.asar.unpacked" / "a.asar", "not the archive");
  test::writeFile(dir.path() / "a.asar.unpacked" / "u", "source");

  // Into the archive's own directory: the first entry would replace it.
  test::ProcessResult result = runQuarrow({dir.path() / "a.asar", dir.path()});
  EXPECT_EQ(result.err, failureLine("Cannot create an extracted file"));
  // The archive keeps its bytes.
  EXPECT_EQ(test::readFile(dir.path() / "a.asar"), archive);

  // Into the unpacked-files directory itself: every copy is onto its source.
  result = runQuarrow({dir.path() / "a.asar", dir.path() / "a.asar.unpacked"});
  EXPECT_EQ(result.exitCode, 1);
  // rfind at position 0 matches only a prefix: the line must start with copy_file and EEXIST, and
  // the paths after that are not compared.
  EXPECT_EQ(
      result.err.rfind(
          std::string(kFailed) + "copy_file: " + std::strerror(EEXIST), 0),
      0u)
      << result.err;
  // Both sources keep their bytes.
  EXPECT_EQ(test::readFile(dir.path() / "a.asar.unpacked" / "a.asar"),
            "not the archive");
  EXPECT_EQ(test::readFile(dir.path() / "a.asar.unpacked" / "u"), "source");
}

// fileSizeLimit caps how large the child may make a file; the write past 4096 bytes must surface
// as exit code 1 and the write-failure line.
TEST(PosixHazardTest, AFileSizeLimitFailsTheWrite) {
  TempDir dir;
  const std::string data(100000, 'd');
  test::writeFile(
      dir.path() / "a.asar",
      makeArchive(R"({"files":{"big":{"size":100000,"offset":"0"}}})", data));
  test::ProcessOptions options;
  options.fileSizeLimit = 4096;
  test::ProcessResult result =
      runQuarrow({dir.path() / "a.asar", dir.path() / "out"}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, failureLine("Cannot write an extracted file"));
  // The file keeps exactly the bytes that fit under the limit.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "out" / "big"), 4096u);
}

// a.asar.unpacked is a symbolic link to itself, so checking its status fails with ELOOP; the run
// ends on this even though the archive has no unpacked entries, and out is never made.
TEST(PosixHazardTest, AnUnreadableUnpackedDirectoryEndsEvenAnUnusedRun) {
  TempDir dir;
  test::writeFile(dir.path() / "a.asar", makeArchive(R"({"files":{}})"));
  std::filesystem::create_symlink(dir.path() / "a.asar.unpacked",
                                  dir.path() / "a.asar.unpacked");
  test::ProcessResult result =
      runQuarrow({dir.path() / "a.asar", dir.path() / "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(
      result.err,
      failureLine("status: " + std::string(std::strerror(ELOOP)) + ": \"" +
                  (dir.path() / "a.asar.unpacked").string() + "\""));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

// Both names hold bytes that are not valid UTF-8; they must reach the file system, and later the
// messages, byte for byte.
TEST(PosixHazardTest, ArgumentBytesThatAreNotUtf8RoundTrip) {
  TempDir dir;
  const std::string archiveName = "a\xFF\xC0.asar";
  const std::string outputName = "out\xED\xA0\x80\xFE";
  test::writeFile(
      dir.path() / archiveName,
      makeArchive(R"({"files":{"f":{"size":1,"offset":"0"}}})", "z"));
  test::ProcessResult result =
      runQuarrow({dir.path() / archiveName, dir.path() / outputName});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(test::readFile(dir.path() / outputName / "f"), "z");
  // And failure messages show the same bytes.
  std::filesystem::remove(dir.path() / archiveName);
  // This archive's unpacked entry has no unpacked directory beside it, so the run reports a path
  // built from the archive's name.
  test::writeFile(dir.path() / archiveName,
                  makeArchive(R"({"files":{"u":{"unpacked":true}}})"));
  result = runQuarrow({dir.path() / archiveName, dir.path() / outputName});
  EXPECT_NE(
      result.err.find(
          "\"" + (dir.path() / (archiveName + ".unpacked") / "u").string() +
          "\""),
      std::string::npos)
      << result.err;
}

// The copy runs under the same 4096-byte limit, and copy_file's EFBIG comes through with both
// paths.
TEST(PosixHazardTest, AnUnpackedCopyPastAFileSizeLimitFailsTheCopy) {
  TempDir dir;
  test::writeFile(dir.path() / "a.asar",
                  makeArchive(R"({"files":{"u":{"unpacked":true}}})"));
  std::filesystem::create_directory(dir.path() / "a.asar.unpacked");
  test::writeFile(dir.path() / "a.asar.unpacked" / "u",
                  std::string(100000, 'u'));
  test::ProcessOptions options;
  options.fileSizeLimit = 4096;
  test::ProcessResult result =
      runQuarrow({dir.path() / "a.asar", dir.path() / "out"}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(
      result.err,
      failureLine("copy_file: " + std::string(std::strerror(EFBIG)) + ": \"" +
                  (dir.path() / "a.asar.unpacked" / "u").string() + "\", \"" +
                  (dir.path() / "out" / "u").string() + "\""));
}

// Each case closes the one stream its line goes to; the exit code, and for the good archive the
// extracted files, must be what an open stream would give.
TEST(PosixHazardTest, AClosedPipeChangesNothingButTheLine) {
  TempDir dir;
  const std::string good = makeArchive(
      R"({"files":{"a":{"size":1,"offset":"0"},"d":{"files":{"b":{"size":1,"offset":"1"}}}}})",
      "ab");
  // Entry a claims 9 bytes of an empty data area, so this archive fails.
  const std::string bad =
      makeArchive(R"({"files":{"a":{"size":9,"offset":"0"}}})");
  struct Case {
    const char* what;
    // A reference to good or bad, both of which outlive the array.
    const std::string& archive;
    bool outputClosed;
    int exitCode;
  } cases[] = {
      {"success line", good, true, 0},
      {"failure line", bad, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir run;
    test::writeFile(run.path() / "a.asar", c.archive);
    test::ProcessOptions options;
    options.outputClosed = c.outputClosed;
    options.errorClosed = !c.outputClosed;
    test::ProcessResult result =
        runQuarrow({run.path() / "a.asar", run.path() / "out"}, options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    if (c.exitCode == 0) {
      EXPECT_EQ(test::readFile(run.path() / "out" / "a"), "a");
      EXPECT_EQ(test::readFile(run.path() / "out" / "d" / "b"), "b");
    }
  }
}

// /proc/self/environ holds the process's environment strings, each ended
// by a NUL, and measures 0 bytes: any bytes that end in a NUL can be read
// from a file that measures nothing.
std::vector<std::string> environmentReading(const std::string& bytes) {
  std::vector<std::string> strings;
  std::size_t start = 0;
  // Splits at each NUL: "ab\0c" gives {"ab", "c"}.
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos;
       start = end + 1) {
    strings.push_back(bytes.substr(start, end - start));
  }
  // The piece after the last NUL is kept even when it is empty.
  strings.push_back(bytes.substr(start));
  return strings;
}

// The child's environment is set so that /proc/self/environ reads back as the archive, while the
// file measures 0 bytes at open; the prefix check must then refuse it.
TEST(PosixHazardTest, AnArchiveThatMeasuresLessThanItReadsNeverPasses) {
  TempDir dir;
  test::ProcessOptions options;
  options.environment =
      environmentReading(makeArchive(R"({"files":{"d":{"files":{}}}})"));
  test::ProcessResult result =
      runQuarrow({"/proc/self/environ", dir.path() / "out"}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, failureLine("Invalid ASAR header size"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

}  // namespace
}  // namespace quarrow
