#include "platform/file_system_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system_rules_windows.h"
#include "platform/path.h"

namespace quarrow::platform {
namespace {

TEST(FsRulesTest, PosixDirectoryPrefixesStartBelowTheRoot) {
  struct Case {
    std::u16string path;
    std::vector<std::u16string> prefixes;
  } cases[] = {
      {u"/a//b/", {u"/a", u"/a//b", u"/a//b/"}},
      {u"//a", {u"//a"}},
      {u"a/b", {u"a", u"a/b"}},
      {u"/", {}},
      // '\' and ':' are ordinary characters.
      {u"/C:\\a\\b", {u"/C:\\a\\b"}},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> prefixes;
    std::size_t root = path::posix::rules.rootLength(c.path);
    for (std::size_t length :
         directoryPrefixLengths(c.path, root, path::common::kPosixSyntax)) {
      prefixes.push_back(c.path.substr(0, length));
    }
    EXPECT_EQ(prefixes, c.prefixes)
        << std::string(c.path.begin(), c.path.end());
  }
}

TEST(FsRulesTest, StepCodesFoldIntoOneResult) {
  // Windows codes: 3, 123, 267 and 53 are of the not-found family, 5 and
  // 183 are not.
  struct Case {
    std::vector<ErrorCode> steps;
    ErrorCode result;
  } cases[] = {
      {{}, 0},
      {{0, 0, 0}, 0},
      // The last step decides success, whatever failed before it.
      {{5, 183, 0}, 0},
      {{0, 0, 183}, 183},
      // A file in the way, then only not-found codes below it.
      {{0, 183, 3, 3}, 183},
      {{0, 183, 267, 123}, 183},
      // The most recent code outside the family wins.
      {{5, 183, 3}, 183},
      {{183, 5, 3}, 5},
      // Only not-found codes: the last one.
      {{123, 3}, 3},
      {{3, 123}, 123},
      {{53}, 53},
  };
  for (const auto& c : cases) {
    DirectoryStepCodes codes(windows::isNotFound);
    for (ErrorCode code : c.steps) {
      codes.add(code);
    }
    EXPECT_EQ(codes.result(), c.result) << testing::PrintToString(c.steps);
  }
}

TEST(FsRulesTest, SystemMessagesLoseTrailingBlanksOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"File not found.\r\n", "File not found."},
      {"Access denied. \t\r\n", "Access denied."},
      {std::string("text\0\0", 6), "text"},
      {"  leading stays\n", "  leading stays"},
      {"inner\r\nline\r\n", "inner\r\nline"},
      {"", "unknown error"},
      {" \r\n\t", "unknown error"},
      {std::string("\0", 1), "unknown error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimSystemMessage(c.text), c.trimmed)
        << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace quarrow::platform
