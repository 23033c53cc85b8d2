#include "platform/file_system_rules_windows.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarrow::platform::windows {
namespace {

std::string narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

TEST(WindowsFsRulesTest, NotFoundFamilyIsExactlyItsSixCodes) {
  for (ErrorCode code : {2, 3, 53, 64, 123, 267}) {
    EXPECT_TRUE(isNotFound(code)) << code;
  }
  // Access denied, bad network name, bad device type, already exists and
  // sharing violation are real failures, not absence.
  for (ErrorCode code : {0, 1, 5, 32, 66, 67, 161, 183, 206, 1004}) {
    EXPECT_FALSE(isNotFound(code)) << code;
  }
}

TEST(WindowsFsRulesTest, DirectoryPrefixesStartBelowTheRoot) {
  struct Case {
    std::u16string path;
    std::vector<std::u16string> prefixes;
  } cases[] = {
      {u"C:\\a\\b", {u"C:\\a", u"C:\\a\\b"}},
      {u"C:/a//b/", {u"C:/a", u"C:/a//b", u"C:/a//b/"}},
      {u"a\\b", {u"a", u"a\\b"}},
      {u"C:a\\b", {u"C:a", u"C:a\\b"}},
      {u"\\a", {u"\\a"}},
      {u"C:\\", {}},
      {u"C:", {}},
      // A device path that names a drive never asks for the drive itself.
      {u"\\\\?\\C:\\a\\b", {u"\\\\?\\C:\\a", u"\\\\?\\C:\\a\\b"}},
      {u"\\\\.\\C:\\a", {u"\\\\.\\C:\\a"}},
      {u"\\??\\C:\\a", {u"\\??\\C:\\a"}},
      {u"//?/C:/a", {u"//?/C:/a"}},
      {u"\\\\?\\C:\\", {}},
      // Without a separator after it, "C:" is an ordinary name there.
      {u"\\\\?\\C:", {u"\\\\?\\C:"}},
      // The server is never created; the share is the first element.
      {u"\\\\server\\share\\a",
       {u"\\\\server\\share", u"\\\\server\\share\\a"}},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> prefixes;
    for (std::size_t length : directoryPrefixLengths(c.path)) {
      prefixes.push_back(c.path.substr(0, length));
    }
    EXPECT_EQ(prefixes, c.prefixes) << narrow(c.path);
  }
}

// `prefix`, then names of ten units each up to `length` units in all.
std::u16string pathOfLength(std::u16string prefix, std::size_t length) {
  while (prefix.size() < length) {
    prefix += u"\\nnnnnnnnn";
  }
  prefix.resize(length, u'n');
  return prefix;
}

TEST(WindowsFsRulesTest, LongPathsTakeTheExtendedForm) {
  const std::u16string drive247 = pathOfLength(u"C:", 247);
  const std::u16string drive248 = pathOfLength(u"C:", 248);
  const std::u16string drive259 = pathOfLength(u"C:", 259);
  const std::u16string drive260 = pathOfLength(u"C:", 260);
  const std::u16string drive33000 = pathOfLength(u"C:", 33000);
  const std::u16string unc247 = pathOfLength(u"\\\\server\\share", 247);
  const std::u16string unc260 = pathOfLength(u"\\\\server\\share", 260);
  const std::u16string device260 = pathOfLength(u"\\\\?\\C:", 260);
  const std::u16string dotDevice260 = pathOfLength(u"\\\\.\\C:", 260);
  struct Case {
    const char* what;
    std::u16string path;
    std::u16string fullPath;
    std::u16string expected;
  } cases[] = {
      {"drive 247", drive247, drive247, drive247},
      {"drive 248", drive248, drive248, u"\\\\?\\" + drive248},
      {"drive 259", drive259, drive259, u"\\\\?\\" + drive259},
      {"drive 260", drive260, drive260, u"\\\\?\\" + drive260},
      // Past Win32's own limit the form is still made; the call refuses it.
      {"drive 33000", drive33000, drive33000, u"\\\\?\\" + drive33000},
      {"UNC 247", unc247, unc247, unc247},
      {"UNC 260", unc260, unc260, u"\\\\?\\UNC\\" + unc260.substr(2)},
      {"device 260", device260, device260, device260},
      {"dot device 260", dotDevice260, dotDevice260, dotDevice260},
      // The full form is what counts: names cleaned as Win32 cleans them,
      // a reserved name turned into its device.
      {"cleaned", drive260 + u"\\x. .", drive260 + u"\\x",
       u"\\\\?\\" + drive260 + u"\\x"},
      {"forward separators", drive260 + u"/a/../b", drive260 + u"\\b",
       u"\\\\?\\" + drive260 + u"\\b"},
      {"reserved name", drive260 + u"\\CON", u"\\\\.\\CON", u"\\\\.\\CON"},
      // A short path goes as it was formed, whatever its full form.
      {"short relative", u"a\\..\\b", u"C:\\cwd\\b", u"a\\..\\b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32FilePath(c.path, c.fullPath), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quarrow::platform::windows
