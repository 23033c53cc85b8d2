// The built executable, run as a user runs it: exit code, standard output
// and standard error are checked separately.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

using test::kFailed;
using test::kSuccess;
using test::makeArchive;
using test::runQuarrow;
using test::TempDir;

// This is the whole expected standard output for a wrong argument count, compared byte for byte
// with its newline.
constexpr char kUsage[] =
    "Usage: quarrow.exe <archive.asar> <output-directory>\n";

// Zero or three arguments exit with 2 and one argument exits with 0, yet all of them print only
// the usage. The one-argument case names a file in `dir` that is never created, so the emptiness
// check below shows nothing was made for it.
TEST(QuarrowProcessTest, WrongArgumentCountsPrintUsageOnly) {
  TempDir dir;
  struct Case {
    std::vector<std::filesystem::path> arguments;
    int exitCode;
  } cases[] = {
      {{}, 2},
      {{dir.path() / "a.asar"}, 0},
      {{"a", "b", "c"}, 2},
  };
  for (const auto& c : cases) {
    test::ProcessResult result = runQuarrow(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.size();
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.err, "");
  }
  // Nothing was opened or created.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(QuarrowProcessTest, SuccessPrintsOneLineOnStandardOutput) {
  TempDir dir;
  // The offset is given as a string, and readTree lists the directory as "d/" with empty content.
  test::writeFile(
      dir.path() / "a.asar",
      makeArchive(R"({"files":{"d":{"files":{"f":{"size":2,"offset":"0"}}}}})",
                  "hi"));
  test::ProcessResult result =
      runQuarrow({dir.path() / "a.asar", dir.path() / "out"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, kSuccess);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(test::readTree(dir.path() / "out"),
            (test::Tree{{"d/", ""}, {"d/f", "hi"}}));
}

TEST(QuarrowProcessTest, FailuresPrintOneLineOnStandardError) {
  TempDir dir;
  test::writeFile(dir.path() / "short.asar", "abc");
  // The header `{"files":{}}` is 12 characters long, so the stray "x" starts at offset 12.
  test::writeFile(dir.path() / "trailing.asar",
                  makeArchive(R"({"files":{}}x)"));
  test::writeFile(dir.path() / "good.asar", makeArchive(R"({"files":{}})"));
  test::writeFile(dir.path() / "file", "");
  struct Case {
    std::filesystem::path archive;
    std::filesystem::path output;
    // A trailing '*' marks messages that end with text from the system.
    std::string
        message;  // what follows the prefix; a prefix of it when it ends in '*'
  } cases[] = {
      {dir.path() / "missing.asar", dir.path() / "out",
       "Cannot open ASAR archive\n"},
      {dir.path() / "short.asar", dir.path() / "out",
       "Unexpected end of ASAR archive\n"},
      {dir.path() / "trailing.asar", dir.path() / "out",
       "Trailing JSON data at offset 12\n"},
      {dir.path() / "good.asar", dir.path() / "file", "create_directories: *"},
  };
  for (const auto& c : cases) {
    test::ProcessResult result = runQuarrow({c.archive, c.output});
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_EQ(result.out, "");
    if (c.message.back() == '*') {
      // When rfind at position 0 returns 0, the error starts with the prefix; when the first
      // newline is the last character, the error is exactly one line.
      std::string prefix = kFailed + c.message.substr(0, c.message.size() - 1);
      EXPECT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    } else {
      EXPECT_EQ(result.err, kFailed + c.message);
    }
  }
  // The last case writes to "file", a regular file in place of the directory, so no case may leave
  // "out" behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

// Run from the archive's own directory with relative paths, the root entry "a.asar" would land on
// the archive itself; the run must refuse it and leave the archive's bytes unchanged.
TEST(QuarrowProcessTest, TheArchiveIsNeverOverwrittenByItsOwnExtraction) {
  TempDir dir;
  const std::string archive =
      makeArchive(R"({"files":{"a.asar":{"size":5,"offset":"0"}}})", "oops!");
  test::writeFile(dir.path() / "a.asar", archive);
  test::ProcessOptions options;
  options.workingDirectory = dir.path();
  test::ProcessResult result = runQuarrow({"./a.asar", "."}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            std::string(kFailed) + "Cannot create an extracted file\n");
  EXPECT_EQ(test::readFile(dir.path() / "a.asar"), archive);
}

}  // namespace
}  // namespace quarrow
