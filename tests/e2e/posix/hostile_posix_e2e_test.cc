// Hostile archives and hostile surroundings that only POSIX can set up:
// paths that reach the archive by other names, devices and FIFOs in place of
// the archive or of an output file, file-size limits, and the deepest tree
// the JSON reader accepts.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;
using test::failureLine;
using test::kFailed;
using test::kSuccess;
using test::makeArchive;
using test::runQuarrow;
using test::TempDir;

TEST(PosixHostileTest, TheDeepestTreeTheReaderAcceptsIsExtracted) {
  // 511 directory levels put the deepest entry at depth 1022 and the
  // ignored "y" at 1024, the limit; the walk recurses once per level.
  constexpr int kLevels = 511;
  std::string header = R"({"files":)";
  for (int level = 0; level < kLevels; ++level) {
    header += R"({"d":{"files":)";
  }
  header += R"({},"x":{"y":0})";
  for (int level = 0; level < kLevels; ++level) {
    header += "}}";
  }
  header += "}";
  TempDir dir;
  test::writeFile(dir.path() / "a.asar", makeArchive(header));
  test::ProcessResult result =
      runQuarrow({dir.path() / "a.asar", dir.path() / "out"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kSuccess);
  fs::path deepest = dir.path() / "out";
  for (int level = 0; level < kLevels; ++level) {
    deepest /= "d";
  }
  EXPECT_TRUE(fs::is_directory(deepest));
  EXPECT_TRUE(fs::is_empty(deepest));
}

TEST(PosixHostileTest, TheArchiveIsNeverOverwrittenWhateverPathReachesIt) {
  const std::string archive = makeArchive(
      R"({"files":{"f":{"size":5,"offset":0},"u":{"unpacked":true},
                   "a.asar":{"link":"f"}}})",
      "oops!");
  struct Case {
    const char* what;
    // Prepares `dir` and returns the output directory to extract into.
    std::function<fs::path(const TempDir&)> setUp;
  } cases[] = {
      {"data-area file onto a hard link",
       [](const TempDir& dir) {
         fs::create_directory(dir.path() / "out");
         fs::create_hard_link(dir.path() / "a.asar", dir.path() / "out" / "f");
         return dir.path() / "out";
       }},
      {"data-area file onto a symbolic link",
       [](const TempDir& dir) {
         fs::create_directory(dir.path() / "out");
         fs::create_symlink("../a.asar", dir.path() / "out" / "f");
         return dir.path() / "out";
       }},
      {"unpacked copy onto a hard link",
       [](const TempDir& dir) {
         fs::create_directory(dir.path() / "out");
         fs::create_hard_link(dir.path() / "a.asar", dir.path() / "out" / "u");
         return dir.path() / "out";
       }},
      {"unpacked copy onto a symbolic link",
       [](const TempDir& dir) {
         fs::create_directory(dir.path() / "out");
         fs::create_symlink(dir.path() / "a.asar", dir.path() / "out" / "u");
         return dir.path() / "out";
       }},
      {"link entry into an output root that links to the archive's directory",
       [](const TempDir& dir) {
         fs::create_directory_symlink(dir.path(), dir.path() / "out");
         return dir.path() / "out";
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    test::writeFile(dir.path() / "a.asar", archive);
    fs::path output = c.setUp(dir);
    test::ProcessResult result = runQuarrow({dir.path() / "a.asar", output});
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.err, failureLine("Cannot create an extracted file"))
        << c.what;
    EXPECT_EQ(test::readFile(dir.path() / "a.asar"), archive) << c.what;
  }
}

TEST(PosixHostileTest, FileSizeLimitsOnBothKindsOfFile) {
  TempDir dir;
  const std::string data(8192, 'd');
  test::writeFile(
      dir.path() / "a.asar",
      makeArchive(R"({"files":{"f":{"size":8192,"offset":0}}})", data));
  test::writeFile(dir.path() / "b.asar",
                  makeArchive(R"({"files":{"u":{"unpacked":true}}})"));
  fs::create_directory(dir.path() / "b.asar.unpacked");
  test::writeFile(dir.path() / "b.asar.unpacked" / "u", data);
  test::ProcessOptions options;

  // A limit of exactly the file's size is no failure.
  options.fileSizeLimit = data.size();
  test::ProcessResult result =
      runQuarrow({dir.path() / "a.asar", dir.path() / "out"}, options);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(test::readFile(dir.path() / "out" / "f"), data);

  // The copy of an unpacked file meets the limit inside the copy, and the
  // failure is the copy's own, with the code the library chose for it.
  options.fileSizeLimit = 4096;
  result = runQuarrow({dir.path() / "b.asar", dir.path() / "out"}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind(std::string(kFailed) + "copy_file: ", 0), 0u)
      << result.err;
  const std::string paths =
      ": \"" + (dir.path() / "b.asar.unpacked" / "u").string() + "\", \"" +
      (dir.path() / "out" / "u").string() + "\"\n";
  EXPECT_TRUE(result.err.ends_with(paths)) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

TEST(PosixHostileTest, AFifoOrADeviceAsTheArchiveEndsWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "fifo.asar").c_str(), 0666), 0);
  struct Case {
    fs::path archive;
    std::string message;
  } cases[] = {
      // Neither can be measured or read as a file: a FIFO has no size and
      // /dev/null no bytes; /dev/zero reads as a prefix of zeros.
      {dir.path() / "fifo.asar", "Unexpected end of ASAR archive"},
      {"/dev/null", "Unexpected end of ASAR archive"},
      {"/dev/zero", "Invalid ASAR header size"},
  };
  for (const auto& c : cases) {
    test::ProcessResult result = runQuarrow({c.archive, dir.path() / "out"});
    EXPECT_EQ(result.exitCode, 1) << c.archive;
    EXPECT_EQ(result.err, failureLine(c.message)) << c.archive;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

TEST(PosixHostileTest, ADirectoryWhereAFileGoesCannotBeCreated) {
  TempDir dir;
  test::writeFile(dir.path() / "a.asar",
                  makeArchive(R"({"files":{"f":{"size":1,"offset":0}}})", "x"));
  fs::create_directories(dir.path() / "out" / "f" / "inside");
  test::ProcessResult result =
      runQuarrow({dir.path() / "a.asar", dir.path() / "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, failureLine("Cannot create an extracted file"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "out" / "f" / "inside"));
}

}  // namespace
}  // namespace quarrow
