// The Windows executable end to end: wide arguments, reserved device names
// as entry names, and path texts in the console's code page.

#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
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

// Neither the output directory nor its parent exists beforehand, so success means the run made
// both from the wide names and wrote "f" beneath them.
TEST(WindowsProcessTest, WideArgumentsReachTheProgramIntact) {
  TempDir dir;
  // Cyrillic, CJK and a character outside the BMP: none of them fits the
  // ANSI code page, so only the wide command line carries them.
  const std::filesystem::path archive =
      dir.path() / L"\u0430\u0440\u0445\u0438\u0432-\u4e2d-\U0001F600.asar";
  const std::filesystem::path output =
      dir.path() / L"\u0432\u044b\u0445\u043e\u0434 \u00fc" / L"\u4e2d";
  test::writeFile(
      archive, makeArchive(R"({"files":{"f":{"size":2,"offset":"0"}}})", "hi"));
  test::ProcessResult result = runQuarrow({archive, output});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kSuccess);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(test::readTree(output), (test::Tree{{"f", "hi"}}));
}

// The reserved names appear bare, with an extension and in either case. The same archive path and
// "out" are reused each time, and is_empty throws if "out" is missing, so every run must make the
// output directory yet write nothing in it.
TEST(WindowsProcessTest, ReservedDeviceNamesAreNeverWrittenTo) {
  TempDir dir;
  for (const char* name : {"NUL", "con.txt", "AUX.js", "COM1", "lpt1.bin"}) {
    const std::string header =
        std::string(R"({"files":{")") + name + R"(":{"size":1,"offset":"0"}}})";
    test::writeFile(dir.path() / "a.asar", makeArchive(header, "x"));
    const std::filesystem::path output = dir.path() / "out";
    test::ProcessResult result = runQuarrow({dir.path() / "a.asar", output});
    EXPECT_EQ(result.exitCode, 1) << name;
    EXPECT_EQ(result.err,
              std::string(kFailed) + "Cannot create an extracted file\n")
        << name;
    EXPECT_TRUE(std::filesystem::is_empty(output)) << name;
  }
}

// The unpacked directory exists but holds no "NUL". The expected line is the system text for
// ERROR_INVALID_PARAMETER followed by the source and the target, each quoted, in that order;
// narrowPathText gives the narrow form of the UTF-16 paths that dir.u16 builds.
TEST(WindowsProcessTest, UnpackedFilesAreNeverCopiedToOrFromADevice) {
  TempDir dir;
  test::writeFile(dir.path() / "a.asar",
                  makeArchive(R"({"files":{"NUL":{"unpacked":true}}})"));
  std::filesystem::create_directory(dir.path() / "a.asar.unpacked");
  const std::u16string source = dir.u16("a.asar.unpacked\\NUL");
  const std::u16string target = dir.u16("out\\NUL");
  test::ProcessResult result =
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
  test::writeFile(dir.path() / "a.asar", makeArchive(R"({"files":{}})"));
  // A file stands where the output directory should be made.
  const std::filesystem::path output = dir.path() / L"out-\u4e2d\u00e9";
  test::writeFile(output, "");
  test::ProcessResult result = runQuarrow({dir.path() / "a.asar", output});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // U+4E2D is not in code page 1252 and shows as '?'; U+00E9 is byte E9.
  EXPECT_EQ(result.err, std::string(kFailed) + "create_directories: " +
                            platform::systemMessage(ERROR_ALREADY_EXISTS) +
                            ": \"" + platform::narrowPathText(dir.u16()) +
                            "\\out-?\xE9\"\n");
}

// A directory below `base` whose absolute path is at least `length` units.
std::filesystem::path deepDirectory(const std::filesystem::path& base,
                                    std::size_t length) {
  // Names carrying the current length are appended until the length is reached. From a 40-unit
  // base, the separator and the 30-unit name ending in "40" give 71, and the next name ends in
  // "71". The path is only computed here; the run creates it.
  std::filesystem::path path = base;
  while (path.native().size() < length) {
    path /=
        L"directory-with-a-long-name-" + std::to_wstring(path.native().size());
  }
  return path;
}

TEST(WindowsProcessTest, PathsPastTheClassicLimitsWork) {
  TempDir dir;
  test::writeFile(
      dir.path() / "a.asar",
      makeArchive(R"({"files":{"d":{"files":{"f":{"size":2,"offset":"0"}}},
                               "l":{"link":"d/f"},"u":{"unpacked":true}}})",
                  "hi"));
  std::filesystem::create_directory(dir.path() / "a.asar.unpacked");
  test::writeFile(dir.path() / "a.asar.unpacked" / "u", "unpacked");
  // 250 stays under the 260-unit MAX_PATH, although its members pass it, while 300 and 1000 go
  // past it; the packed file, the link and the unpacked copy must all work at each length.
  for (std::size_t length : {250u, 300u, 1000u}) {
    const std::filesystem::path output = deepDirectory(dir.path(), length);
    test::ProcessResult result = runQuarrow({dir.path() / "a.asar", output});
    EXPECT_EQ(result.err, "") << length;
    EXPECT_EQ(result.exitCode, 0) << length;
    // The test's own reads need the extended form at such lengths.
    auto read = [&](const std::filesystem::path& relative) {
      // The extended form skips path normalization, so make_preferred first turns every separator
      // into a backslash.
      return test::readFile(L"\\\\?\\" +
                            (output / relative).make_preferred().wstring());
    };
    EXPECT_EQ(read("d/f"), "hi") << length;
    EXPECT_EQ(read("l"), "hi") << length;
    EXPECT_EQ(read("u"), "unpacked") << length;
  }
}

TEST(WindowsProcessTest, LongPathsKeepTheirMeaningAndTheirTextInMessages) {
  TempDir dir;
  const std::filesystem::path output = deepDirectory(dir.path(), 300);
  // A reserved name is still a device at any length.
  test::writeFile(
      dir.path() / "a.asar",
      makeArchive(R"({"files":{"CON":{"size":1,"offset":"0"}}})", "x"));
  // The first run puts the device name CON directly under the long output directory.
  test::ProcessResult result = runQuarrow({dir.path() / "a.asar", output});
  EXPECT_EQ(result.err,
            std::string(kFailed) + "Cannot create an extracted file\n");
  // A failure shows the path as quarrow formed it, without a prefix.
  test::writeFile(dir.path() / "a.asar",
                  makeArchive(R"({"files":{"u":{"unpacked":true}}})"));
  std::filesystem::create_directory(dir.path() / "a.asar.unpacked");
  const std::u16string source = dir.u16("a.asar.unpacked\\u");
  const std::u16string target = std::u16string(output.u16string()) + u"\\u";
  result = runQuarrow({dir.path() / "a.asar", output});
  EXPECT_EQ(result.err,
            std::string(kFailed) +
                "copy_file: " + platform::systemMessage(ERROR_FILE_NOT_FOUND) +
                ": \"" + platform::narrowPathText(source) + "\", \"" +
                platform::narrowPathText(target) + "\"\n");
}

// The string `name` of the executable's version information.
std::wstring versionString(const std::vector<char>& information,
                           const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  // A missing value or one of zero length gives an empty string.
  if (!VerQueryValueW(information.data(), key.c_str(), &value, &length) ||
      length == 0) {
    return {};
  }
  // The length counts the terminating null, which is dropped here.
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(WindowsProcessTest, TheExecutableCarriesItsManifestAndVersion) {
  const std::wstring exe = test::quarrowExecutable().wstring();
  HMODULE module =
      LoadLibraryExW(exe.c_str(), nullptr,
                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  HRSRC resource =
      FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(resource, nullptr) << "no manifest";
  const char* bytes =
      static_cast<const char*>(LockResource(LoadResource(module, resource)));
  // The manifest bytes belong to the loaded module, so they are copied before FreeLibrary releases
  // it.
  const std::string manifest(bytes, SizeofResource(module, resource));
  FreeLibrary(module);
  // Each part is found by plain substring search, not by parsing the XML.
  for (const char* part :
       {"<longPathAware", ">true</longPathAware>", "level=\"asInvoker\"",
        "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }

  DWORD size = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
  ASSERT_GT(size, 0u) << "no version information";
  std::vector<char> information(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, information.data()));
  const std::string version = QUARROW_VERSION;
  // Each byte becomes one wide character, so the comparison assumes the version text is ASCII.
  const std::wstring wideVersion(version.begin(), version.end());
  EXPECT_EQ(versionString(information, L"ProductName"), L"quarrow");
  EXPECT_FALSE(versionString(information, L"FileDescription").empty());
  EXPECT_EQ(versionString(information, L"FileVersion"), wideVersion);
  EXPECT_EQ(versionString(information, L"ProductVersion"), wideVersion);
}

}  // namespace
}  // namespace quarrow
