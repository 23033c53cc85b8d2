/*
 * Tests DirectoryMemo through parameterized walks: each case remembers its paths in the order
 * listed, then asks contains() about paths it must and must not know. Across the cases, matching
 * is by exact text, so a trailing slash or a bare prefix is never known. Remembering a path
 * outside the current branch drops the earlier branch, and remembering a parent after its child
 * keeps both.
 */
#include "extract/directory_memo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarrow {
namespace {

// Each case carries its own name, which also names the generated test.
struct MemoCase {
  const char* name;
  std::vector<std::u16string> remembered;  // in this order
  std::vector<std::u16string> known;       // contains() must say true
  std::vector<std::u16string> unknown;     // contains() must say false
};

class DirectoryMemoTest : public testing::TestWithParam<MemoCase> {};

TEST_P(DirectoryMemoTest, KnowsExactlyTheRememberedPathsOnTheWalk) {
  const MemoCase& c = GetParam();
  DirectoryMemo memo;
  for (const auto& path : c.remembered) {
    memo.remember(path);
  }
  for (const auto& path : c.known) {
    // Each UTF-16 unit is narrowed on its own, which is readable only because every test path is
    // ASCII.
    EXPECT_TRUE(memo.contains(path)) << std::string(path.begin(), path.end());
  }
  for (const auto& path : c.unknown) {
    EXPECT_FALSE(memo.contains(path)) << std::string(path.begin(), path.end());
  }
}

// The cases' expectations depend on the order of `remembered`; "/out/a" after "/out/ab" checks
// that a shared text prefix is not read as nesting.
INSTANTIATE_TEST_SUITE_P(
    Walks, DirectoryMemoTest,
    testing::Values(MemoCase{"Empty", {}, {}, {u"", u"/", u"/out"}},
                    MemoCase{
                        "DownwardsKeepsEveryLevel",
                        {u"/out", u"/out/a", u"/out/a/b"},
                        {u"/out", u"/out/a", u"/out/a/b"},
                        // Prefixes that were never remembered, and spellings
                        // that merely name the same directory, are not known.
                        {u"/", u"/o", u"/out/", u"/out/a/", u"/out/a/b/c"}},
                    MemoCase{"ASiblingReplacesTheBranchBeforeIt",
                             {u"/out", u"/out/a", u"/out/a/b", u"/out/c"},
                             {u"/out", u"/out/c"},
                             {u"/out/a", u"/out/a/b"}},
                    MemoCase{"ANameThatExtendsAnotherIsNoChild",
                             {u"/out", u"/out/ab", u"/out/a"},
                             {u"/out", u"/out/a", u"/out/ab"},
                             {u"/out/abc"}},
                    MemoCase{"UpwardsAddsTheParentToTheBranch",
                             {u"/out/a/b", u"/out/a"},
                             {u"/out/a", u"/out/a/b"},
                             {u"/out"}}),
    [](const testing::TestParamInfo<MemoCase>& memoCase) {
      // The suffix of each test name comes from the case name, so the names must stay unique and
      // be valid identifiers.
      return std::string(memoCase.param.name);
    });

}  // namespace
}  // namespace quarrow
