#include "platform/fs_rules_windows.h"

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

}  // namespace
}  // namespace quarrow::platform::windows
