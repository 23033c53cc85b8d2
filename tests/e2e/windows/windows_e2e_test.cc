// The Windows executable end to end: wide arguments, reserved device names
// as entry names, and path texts in the console's code page.

#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "support/archive_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

using testing::kFailed;
using testing::kSuccess;
using testing::makeArchive;
using testing::runQuarrow;
using testing::TempDir;

TEST(WindowsProcessTest, WideArgumentsReachTheProgramIntact) {
  TempDir dir;
  // Cyrillic, CJK and a character outside the BMP: none of them fits the
  // ANSI code page, so only the wide command line carries them.
  const std::filesystem::path archive =
      dir.path() / L"\u0430\u0440\u0445\u0438\u0432-\u4e2d-\U0001F600.asar";
  const std::filesystem::path output =
      dir.path() / L"\u0432\u044b\u0445\u043e\u0434 \u00fc" / L"\u4e2d";
  testing::writeFile(
      archive, makeArchive(R"({"files":{"f":{"size":2,"offset":"0"}}})", "hi"));
  testing::ProcessResult result = runQuarrow({archive, output});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kSuccess);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(testing::readTree(output), (testing::Tree{{"f", "hi"}}));
}

TEST(WindowsProcessTest, ReservedDeviceNamesAreNeverWrittenTo) {
  TempDir dir;
  for (const char* name : {"NUL", "con.txt", "AUX.js", "COM1", "lpt1.bin"}) {
    const std::string header =
        std::string(R"({"files":{")") + name + R"(":{"size":1,"offset":"0"}}})";
    testing::writeFile(dir.path() / "a.asar", makeArchive(header, "x"));
    const std::filesystem::path output = dir.path() / "out";
    testing::ProcessResult result = runQuarrow({dir.path() / "a.asar", output});
    EXPECT_EQ(result.exitCode, 1) << name;
    EXPECT_EQ(result.err,
              std::string(kFailed) + "Cannot create an extracted file\n")
        << name;
    EXPECT_TRUE(std::filesystem::is_empty(output)) << name;
  }
}

TEST(WindowsProcessTest, UnpackedFilesAreNeverCopiedToOrFromADevice) {
  TempDir dir;
  testing::writeFile(dir.path() / "a.asar",
                     makeArchive(R"({"files":{"NUL":{"unpacked":true}}})"));
  std::filesystem::create_directory(dir.path() / "a.asar.unpacked");
  const std::u16string source = dir.u16("a.asar.unpacked\\NUL");
  const std::u16string target = dir.u16("out\\NUL");
  testing::ProcessResult result =
      runQuarrow({dir.path() / "a.asar", dir.path() / "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, std::string(kFailed) + "copy_file: " +
                            platform::systemMessage(ERROR_INVALID_PARAMETER) +
                            ": \"" + platform::narrowPathText(source) +
                            "\", \"" + platform::narrowPathText(target) +
                            "\"\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

TEST(WindowsProcessTest, PathsInMessagesUseTheDefaultCharacterWhereNeeded) {
  if (GetACP() != 1252) {
    GTEST_SKIP() << "written for code page 1252, not " << GetACP();
  }
  TempDir dir;
  testing::writeFile(dir.path() / "a.asar", makeArchive(R"({"files":{}})"));
  // A file stands where the output directory should be made.
  const std::filesystem::path output = dir.path() / L"out-\u4e2d\u00e9";
  testing::writeFile(output, "");
  testing::ProcessResult result = runQuarrow({dir.path() / "a.asar", output});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // U+4E2D is not in code page 1252 and shows as '?'; U+00E9 is byte E9.
  EXPECT_EQ(result.err, std::string(kFailed) + "create_directories: " +
                            platform::systemMessage(ERROR_ALREADY_EXISTS) +
                            ": \"" + platform::narrowPathText(dir.u16()) +
                            "\\out-?\xE9\"\n");
}

}  // namespace
}  // namespace quarrow
