// Windows-only behaviour of the file-system layer: path forms, error codes,
// message texts from the running system, code pages and device names.

#include "platform/windows/file_system_windows.h"

#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winioctl.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/file_system_rules_windows.h"
#include "platform/filesystem_error.h"
#include "support/expect_throw_msg.h"
#include "support/temp_dir.h"

namespace quarrow::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

const FileIdentity kNoFile{~std::uint64_t{0}, ~std::uint64_t{0}};

std::wstring wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

std::u16string wide16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::string shown(std::u16string_view path) {
  return narrowPathText(path);
}

// The running system's own text for `code`, in US English when it has that,
// with the line end a reader never sees taken off. Wine's texts differ from
// Windows', so no test spells one out.
std::string runtimeText(ErrorCode code) {
  std::string text;
  for (DWORD language :
       {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
    char* buffer = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                      FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), language,
                                  reinterpret_cast<char*>(&buffer), 0, nullptr);
    if (length > 0) {
      text.assign(buffer, length);
    }
    LocalFree(buffer);
    if (!text.empty()) {
      break;
    }
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                           text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

// What GetFileAttributesExW itself reports for `path`: 0 or the error code.
ErrorCode attributeQueryCode(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  return static_cast<ErrorCode>(GetLastError());
}

// Runs a test body in `directory` and goes back afterwards.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& directory)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~CurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

TEST(AbsoluteWindowsTest, ResultsAroundTheFirstBufferSizeAreExact) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  std::u16string current = dir.u16();
  // 260 units are offered first; a full path of 260 or more needs a second
  // call with the size the first one asked for.
  for (std::size_t total : {258u, 259u, 260u, 261u, 262u, 700u}) {
    ASSERT_GT(total, current.size() + 2);
    std::u16string name(total - current.size() - 1, u'n');
    std::u16string result;
    ASSERT_EQ(absolutePath(name, result), 0) << total;
    EXPECT_EQ(result.size(), total);
    EXPECT_EQ(result, current + u"\\" + name) << total;
  }
}

TEST(AbsoluteWindowsTest, ResolvesTheWindowsPathForms) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  std::u16string current = dir.u16();
  std::u16string drive = current.substr(0, 2);
  ASSERT_EQ(drive[1], u':');
  struct Case {
    std::u16string path;
    std::u16string absolute;
  } cases[] = {
      {u"a/./b/../c", current + u"\\a\\c"},
      // Relative to the current directory of the current drive.
      {drive + u"name", current + u"\\name"},
      // Relative to the root of the current drive.
      {u"\\name", drive + u"\\name"},
      {drive + u"\\a\\..\\..\\b", drive + u"\\b"},
      // A server path keeps its server and share, whichever separator.
      {u"\\\\server\\share\\a\\..\\b", u"\\\\server\\share\\b"},
      {u"//server/share/a/./b", u"\\\\server\\share\\a\\b"},
      {u"\\\\.\\C:\\a\\..\\b", u"\\\\.\\C:\\b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quarrow::absolute(c.path), c.absolute) << shown(c.path);
  }
}

TEST(AbsoluteWindowsTest, ARefusedPathThrowsWithTheSystemsText) {
  std::u16string result;
  ErrorCode code = absolutePath(u" ", result);
  if (code == 0) {
    GTEST_SKIP() << "this system makes \" \" absolute";
  }
  EXPECT_THROW_MSG(quarrow::absolute(u" "), std::runtime_error,
                   "absolute: " + runtimeText(code) + ": \" \"");
}

TEST(IsDirectoryWindowsTest, TheNotFoundFamilyMeansNothingIsThere) {
  TempDir dir;
  writeFile(dir.path() / "file", "x");
  struct Case {
    std::u16string path;
    ErrorCode code;
  } cases[] = {
      {dir.u16("missing"), windows::kErrorFileNotFound},
      {dir.u16("missing\\deeper"), windows::kErrorPathNotFound},
      {dir.u16("bad<name"), windows::kErrorInvalidName},
      {dir.u16("bad*name\\deeper"), windows::kErrorInvalidName},
  };
  for (const auto& c : cases) {
    // The system gives this code, so the answer rests on the family rule.
    EXPECT_EQ(attributeQueryCode(c.path), c.code) << shown(c.path);
    bool result = true;
    EXPECT_EQ(isDirectory(c.path, result), 0) << shown(c.path);
    EXPECT_FALSE(result) << shown(c.path);
  }
  // A path through a file: some code of the family, which one is the
  // system's choice.
  ErrorCode throughFile = attributeQueryCode(dir.u16("file\\deeper"));
  EXPECT_TRUE(windows::isNotFound(throughFile)) << throughFile;
  EXPECT_FALSE(quarrow::isDirectory(dir.u16("file\\deeper")));
}

TEST(IsDirectoryWindowsTest, OtherCodesThrowStatusWithTheSystemsText) {
  const std::u16string path = u"\\\\quarrow-no-such-host\\share";
  ErrorCode code = attributeQueryCode(path);
  ASSERT_NE(code, 0);
  if (windows::isNotFound(code)) {
    GTEST_SKIP() << "this system reports a missing server as " << code;
  }
  EXPECT_THROW_MSG(
      quarrow::isDirectory(path), std::runtime_error,
      "status: " + runtimeText(code) + ": \"" + shown(path) + "\"");
}

TEST(CreateDirectoriesWindowsTest, DevicePathsAndSeparatorsCreateTheSameTree) {
  TempDir dir;
  EXPECT_EQ(createDirectories(u"\\\\?\\" + dir.u16("device\\a\\b")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "device" / "a" / "b"));
  EXPECT_EQ(createDirectories(dir.u16("mixed/a//b\\\\")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "mixed" / "a" / "b"));
  // The root of a drive exists; none of it is created.
  std::u16string drive = dir.u16().substr(0, 3);
  EXPECT_EQ(createDirectories(drive), 0);
  EXPECT_EQ(createDirectories(u"\\\\?\\" + drive), 0);
}

TEST(CreateDirectoriesWindowsTest, KeepsTheMostTellingCode) {
  TempDir dir;
  writeFile(dir.path() / "file", "keep");
  struct Case {
    std::u16string path;
    ErrorCode code;
  } cases[] = {
      {dir.u16("file"), windows::kErrorAlreadyExists},
      // The steps below the file fail with not-found codes; the file wins.
      {dir.u16("file\\a\\b"), windows::kErrorAlreadyExists},
      {dir.u16("file\\bad<name\\b"), windows::kErrorAlreadyExists},
      // Only not-found codes: the last step's.
      {dir.u16("bad<name"), windows::kErrorInvalidName},
      {u"", windows::kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    ErrorCode code = createDirectories(c.path);
    EXPECT_EQ(code, c.code) << shown(c.path);
    filesystem_error failure("create_directories", code, c.path);
    EXPECT_EQ(std::string(failure.what()),
              "create_directories: " + runtimeText(c.code) + ": \"" +
                  shown(c.path) + "\"");
  }
  EXPECT_EQ(readFile(dir.path() / "file"), "keep");
}

TEST(CopyFileWindowsTest, ReplacesTheTargetAndReportsTheSystemsCode) {
  TempDir dir;
  writeFile(dir.path() / "source", "new");
  writeFile(dir.path() / "target", "old and longer");
  EXPECT_EQ(copyFile(dir.u16("source"), dir.u16("target"), kNoFile).code, 0);
  EXPECT_EQ(readFile(dir.path() / "target"), "new");
  EXPECT_EQ(copyFile(dir.u16("missing"), dir.u16("target"), kNoFile).code,
            windows::kErrorFileNotFound);
  // A directory as the target is the system's refusal, passed on.
  std::filesystem::create_directory(dir.path() / "directory");
  ErrorCode code =
      copyFile(dir.u16("source"), dir.u16("directory"), kNoFile).code;
  EXPECT_NE(code, 0);
  EXPECT_FALSE(windows::isNotFound(code)) << code;
}

TEST(CopyFileWindowsTest, RefusesDevicesOnEitherSide) {
  TempDir dir;
  writeFile(dir.path() / "source", "data");
  std::filesystem::create_directory(dir.path() / "out");
  // CopyFileW itself would pour the data into the device and succeed.
  for (const char* name : {"NUL", "aux.txt", "COM1"}) {
    EXPECT_EQ(
        copyFile(dir.u16("source"), dir.u16("out\\") + wide16(name), kNoFile)
            .code,
        ERROR_INVALID_PARAMETER)
        << name;
    EXPECT_EQ(
        copyFile(dir.u16("out\\") + wide16(name), dir.u16("target"), kNoFile)
            .code,
        ERROR_INVALID_PARAMETER)
        << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "target"));
}

TEST(SystemMessageWindowsTest, IsTheSystemsTextWithoutItsLineEnd) {
  for (ErrorCode code : {2, 3, 5, 123, 183}) {
    std::string text = runtimeText(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_EQ(systemMessage(code), text) << code;
  }
  // Bit 29 marks application codes; the system has no text for them.
  EXPECT_EQ(systemMessage(0x20001234), "unknown error");
}

// Sets the file functions to the OEM code page for one test.
class OemFileApis {
 public:
  OemFileApis() { SetFileApisToOEM(); }
  ~OemFileApis() { SetFileApisToANSI(); }
  OemFileApis(const OemFileApis&) = delete;
  OemFileApis& operator=(const OemFileApis&) = delete;
};

std::string inCodePage(UINT codePage, std::wstring_view text) {
  char buffer[64];
  int length = WideCharToMultiByte(codePage, 0, text.data(),
                                   static_cast<int>(text.size()), buffer,
                                   sizeof buffer, nullptr, nullptr);
  return std::string(buffer, static_cast<std::size_t>(std::max(length, 0)));
}

char defaultCharacter(UINT codePage) {
  CPINFO information{};
  EXPECT_TRUE(GetCPInfo(codePage, &information));
  return static_cast<char>(information.DefaultChar[0]);
}

TEST(NarrowPathTextWindowsTest, FollowsTheCodePageOfTheFileFunctions) {
  ASSERT_TRUE(AreFileApisANSI());
  const std::u16string path = u"C:\\d\\\u00e9t\u00e9";
  EXPECT_EQ(shown(path), "C:\\d\\" + inCodePage(CP_ACP, L"\u00e9t\u00e9"));
  {
    OemFileApis oem;
    EXPECT_EQ(shown(path), "C:\\d\\" + inCodePage(CP_OEMCP, L"\u00e9t\u00e9"));
  }
  if (GetACP() != GetOEMCP()) {
    EXPECT_NE(inCodePage(CP_ACP, L"\u00e9"), inCodePage(CP_OEMCP, L"\u00e9"));
  }
}

TEST(NarrowPathTextWindowsTest, MissingCharactersBecomeTheDefaultCharacter) {
  if (GetACP() != 1252) {
    GTEST_SKIP() << "written for code page 1252, not " << GetACP();
  }
  char fallback = defaultCharacter(CP_ACP);
  // U+4E2D is not in 1252; U+0100 has the best fit 'A', which would show a
  // path that is not the one meant.
  EXPECT_EQ(shown(u"out-\u4e2d\\\u0100.txt"),
            std::string("out-") + fallback + "\\" + fallback + ".txt");
  filesystem_error failure("create_directories", windows::kErrorAlreadyExists,
                           u"C:\\\u4e2d");
  EXPECT_EQ(
      std::string(failure.what()),
      "create_directories: " + runtimeText(183) + ": \"C:\\" + fallback + "\"");
}

TEST(NarrowPathTextWindowsTest, CodePagesThatRefuseTheFlagConvertWithout) {
  // UTF-7 takes no flags at all; '+' is written "+-" there.
  EXPECT_EQ(windows::narrowText(u"a+b", 65000), "a+-b");
  EXPECT_EQ(windows::narrowText(u"a\u00e9", CP_UTF8), "a\xC3\xA9");
  EXPECT_EQ(windows::narrowText(u"", CP_ACP), "");
}

TEST(InputFileWindowsTest, OthersMayWriteAndRenameTheOpenArchive) {
  TempDir dir;
  writeFile(dir.path() / "archive", "0123456789");
  InputFile file;
  ASSERT_TRUE(file.open(dir.u16("archive")));
  HANDLE writer =
      CreateFileW(wide(dir.u16("archive")).c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(writer);
  EXPECT_TRUE(MoveFileW(wide(dir.u16("archive")).c_str(),
                        wide(dir.u16("renamed")).c_str()))
      << GetLastError();
  char buffer[4] = {};
  EXPECT_EQ(file.readAt(3, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "3456");
}

TEST(InputFileWindowsTest, ReadsBeyondFourGibibytes) {
  TempDir dir;
  const std::uint64_t beyond = (std::uint64_t{5} << 30) + 3;
  {
    // Only the end is written, into a sparse file where that is possible.
    HANDLE handle =
        CreateFileW(wide(dir.u16("large")).c_str(), GENERIC_WRITE, 0, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned,
                    nullptr);
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(beyond);
    DWORD written = 0;
    EXPECT_TRUE(SetFilePointerEx(handle, position, nullptr, FILE_BEGIN));
    EXPECT_TRUE(WriteFile(handle, "tail", 4, &written, nullptr));
    CloseHandle(handle);
  }
  InputFile file;
  ASSERT_TRUE(file.open(dir.u16("large")));
  EXPECT_EQ(file.size(), beyond + 4);
  char buffer[8] = {};
  EXPECT_EQ(file.readAt(beyond, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  // The same offset below 4 GiB is part of the hole.
  EXPECT_EQ(file.readAt(beyond & 0xFFFFFFFFu, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
}

TEST(InputFileWindowsTest, RefusesDirectoriesAndReadsNoPipeByPosition) {
  TempDir dir;
  InputFile directory;
  EXPECT_FALSE(directory.open(dir.u16()));

  // A pipe has no positions: a read by position would take whatever the
  // other end sent next, or wait for it.
  const std::u16string name = u"\\\\.\\pipe\\quarrow-test-" +
                              dir.u16().substr(dir.u16().rfind(u'-') + 1);
  HANDLE server =
      CreateNamedPipeW(wide(name).c_str(), PIPE_ACCESS_OUTBOUND,
                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  InputFile pipe;
  ASSERT_TRUE(pipe.open(name));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(server, "sent", 4, &written, nullptr));
  EXPECT_FALSE(pipe.size().has_value());
  char buffer[4];
  EXPECT_EQ(pipe.readAt(0, buffer, 4), 0u);
  CloseHandle(server);
}

TEST(FileIdentityWindowsTest, IsTheSameThroughAHardLinkOnly) {
  TempDir dir;
  writeFile(dir.path() / "archive", "a");
  writeFile(dir.path() / "other", "a");
  ASSERT_TRUE(CreateHardLinkW(wide(dir.u16("hard")).c_str(),
                              wide(dir.u16("archive")).c_str(), nullptr));
  InputFile archive;
  ASSERT_TRUE(archive.open(dir.u16("archive")));
  EXPECT_EQ(identityOf(dir.u16("archive")), archive.identity());
  EXPECT_EQ(identityOf(dir.u16("hard")), archive.identity());
  EXPECT_NE(identityOf(dir.u16("other")), archive.identity());
  EXPECT_EQ(identityOf(dir.u16("missing")), std::nullopt);
  // Directories have an identity too.
  EXPECT_TRUE(identityOf(dir.u16()).has_value());
}

TEST(OutputFileWindowsTest, CreatesAndTruncatesOnlyAfterTheChecks) {
  TempDir dir;
  writeFile(dir.path() / "archive", "precious");
  writeFile(dir.path() / "old", "previous longer content");
  ASSERT_TRUE(CreateHardLinkW(wide(dir.u16("hard")).c_str(),
                              wide(dir.u16("archive")).c_str(), nullptr));
  InputFile archive;
  ASSERT_TRUE(archive.open(dir.u16("archive")));
  for (const char* name : {"archive", "hard"}) {
    OutputFile file;
    EXPECT_FALSE(file.create(dir.u16(name), archive.identity(), 1)) << name;
  }
  EXPECT_EQ(readFile(dir.path() / "archive"), "precious");

  std::string big(3 << 20, 'b');
  for (const char* name : {"new", "old"}) {
    OutputFile file;
    ASSERT_TRUE(file.create(dir.u16(name), archive.identity(), 1)) << name;
    ASSERT_TRUE(file.write("abc", 3));
    ASSERT_TRUE(file.write(big.data(), big.size()));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(readFile(dir.path() / name), "abc" + big) << name;
  }
  std::filesystem::create_directory(dir.path() / "directory");
  OutputFile directory;
  EXPECT_FALSE(directory.create(dir.u16("directory"), kNoFile, 1));
}

TEST(OutputFileWindowsTest, RefusesReservedDeviceNamesAndWritesNothing) {
  TempDir dir;
  for (const char* name :
       {"CON", "NUL", "AUX", "PRN", "COM1", "LPT1", "nul", "NUL.txt",
        "con.asar", "Com1.bin", "aux.tar.gz", "NUL "}) {
    std::u16string path = dir.u16(name);
    OutputFile file;
    EXPECT_FALSE(file.create(path, kNoFile, 1)) << name;
  }
  // Each name opened a device or nothing; no file took any of them.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace quarrow::platform
