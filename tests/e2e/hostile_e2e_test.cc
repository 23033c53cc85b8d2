// Hostile archives, run through the built executable: each must end in one
// orderly line and its exit code, never a crash, a hang or a runaway. Where
// the shape is about cost (long chains, fan-outs, many entries), the test
// uses sizes that could not finish if the work grew faster than the input
// or the output.

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

using test::ArchiveBytes;
using test::failureLine;
using test::kFailed;
using test::kSuccess;
using test::makeArchive;
using test::runQuarrow;
using test::TempDir;
using test::Tree;

// Extracts `archive` from `dir`/a.asar into `dir`/out.
test::ProcessResult extract(const TempDir& dir, const std::string& archive) {
  test::writeFile(dir.path() / "a.asar", archive);
  return runQuarrow({dir.path() / "a.asar", dir.path() / "out"});
}

// `levels` directories named `name`, each inside the one before, with
// `innermost` (a member list starting with ',') added to the deepest
// directory entry. The deepest entry is the value at depth 2 * levels.
std::string nestedHeader(int levels, const std::string& name,
                         const std::string& innermost) {
  std::string header = R"({"files":)";
  for (int level = 0; level < levels; ++level) {
    header += "{\"" + name + R"(":{"files":)";
  }
  header += "{}" + innermost;
  for (int level = 0; level < levels; ++level) {
    header += "}}";
  }
  return header + "}";
}

// 511 directory levels put the deepest entry at depth 1022; the member
// "y" below it is then at 1024, the deepest value the reader accepts.
constexpr int kDeepestLevels = 511;

TEST(HostileArchiveTest, OneValueBeyondTheNestingLimitIsRefused) {
  TempDir dir;
  std::string header = nestedHeader(kDeepestLevels, "d", R"(,"x":{"y":[0]})");
  test::ProcessResult result = extract(dir, makeArchive(header));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, failureLine("JSON is nested too deeply at offset " +
                                    std::to_string(header.find("[0]") + 1)));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

TEST(HostileArchiveTest, NamesThatOutgrowThePathLimitFailTheirDirectory) {
  // As deep as the reader allows, with names as long as file systems allow:
  // the path outgrows every platform's limit long before the last level.
  TempDir dir;
  test::ProcessResult result = extract(
      dir, makeArchive(nestedHeader(kDeepestLevels, std::string(255, 'n'),
                                    R"(,"x":{"y":0})")));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind(std::string(kFailed) + "create_directories: ", 0),
            0u)
      << result.err.substr(0, 200);
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
}

// Names that sort in chain order.
std::string linkName(int index) {
  std::string digits = std::to_string(index);
  return "l" + std::string(6 - digits.size(), '0') + digits;
}

std::string linkChain(int count, const std::string& lastTarget) {
  std::string header = R"({"files":{)";
  for (int i = 0; i < count; ++i) {
    header += "\"" + linkName(i) + R"(":{"link":")" +
              (i + 1 < count ? linkName(i + 1) : lastTarget) + "\"},";
  }
  header.back() = '}';
  return header + "}";
}

TEST(HostileArchiveTest, AHundredThousandLinksEndingNowhere) {
  // The run fails at its far end, so nothing is remembered of it: the whole
  // chain is followed in one pass, in a loop rather than by recursion.
  TempDir dir;
  test::ProcessResult result =
      extract(dir, makeArchive(linkChain(100000, "missing")));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, failureLine("ASAR link target does not exist"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

TEST(HostileArchiveTest, LinksBackIntoTheirOwnDirectoryNestOnceAtMost) {
  TempDir dir;
  test::ProcessResult result = extract(dir, makeArchive(R"({"files":{
      "a":{"link":"d"},
      "d":{"files":{"e":{"files":{"l":{"link":"d"}}}}}}})"));
  EXPECT_EQ(result.err, failureLine("Circular ASAR link"));
  // Through "a" the walk is inside "d" already, so "l" stops at once.
  EXPECT_EQ(test::readTree(dir.path() / "out"),
            (Tree{{"a/", ""}, {"a/e/", ""}}));
}

// A frame whose number fields stand near 2^32 while the file is short, and
// one whose frame really is that large but sparse: only the text is read.
TEST(HostileArchiveTest, FrameFieldsNearFourGibibytes) {
  ArchiveBytes frame;
  frame.header = R"({"files":{}})";
  ArchiveBytes bigFrame = frame;
  bigFrame.frameSize = 0xFFFFFFF8u;
  ArchiveBytes bigPayload = frame;
  bigPayload.payloadSize = 0xFFFFFFFCu;
  ArchiveBytes bigText = frame;
  bigText.textLength = 0xFFFFFFF0u;
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"frame", bigFrame.build(), "Invalid ASAR header size"},
      {"payload", bigPayload.build(), "Invalid ASAR JSON header"},
      {"text length", bigText.build(), "Invalid ASAR JSON header"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    test::ProcessResult result = extract(dir, c.bytes);
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.err, failureLine(c.message)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out")) << c.what;
  }

  TempDir dir;
  ArchiveBytes sparse = frame;
  sparse.frameSize = 0xFFFFFFF8u;
  sparse.payloadSize = 0xFFFFFFF4u;
  test::writeFile(dir.path() / "a.asar", sparse.build());
  std::filesystem::resize_file(dir.path() / "a.asar", 8 + 0xFFFFFFF8ull);
  test::ProcessResult result =
      runQuarrow({dir.path() / "a.asar", dir.path() / "out"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kSuccess);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

TEST(HostileArchiveTest, OffsetsAndSizesThatWouldWrapStayOutside) {
  const std::string data = "abcdefgh";
  // Every number is written with 20 digits, so the frame size, and with it
  // the data area's start, is the same for all of them.
  auto archiveWith = [&](std::uint64_t size, std::uint64_t offset) {
    auto digits = [](std::uint64_t value) {
      std::string text = std::to_string(value);
      return std::string(20 - text.size(), '0') + text;
    };
    return makeArchive(R"({"files":{"f":{"size":")" + digits(size) +
                           R"(","offset":")" + digits(offset) + R"("}}})",
                       data);
  };
  const std::uint64_t base = archiveWith(0, 0).size() - data.size();
  const std::uint64_t max = UINT64_MAX;
  struct Case {
    const char* what;
    std::uint64_t size;
    std::uint64_t offset;
  } cases[] = {
      {"base + offset wraps to the prefix", 8, max - base + 1},
      {"base + offset wraps to the header text", 4, max - base + 17},
      {"offset + size wraps to zero", max - 1, 2},
      {"both at the limit", max, max},
  };
  for (const auto& c : cases) {
    TempDir dir;
    test::ProcessResult result = extract(dir, archiveWith(c.size, c.offset));
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.err, failureLine("ASAR file data is outside the archive"))
        << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out")) << c.what;
  }
  // The same layout with sane numbers does extract, so the cases above fail
  // on their numbers alone.
  TempDir dir;
  EXPECT_EQ(extract(dir, archiveWith(3, 5)).out, kSuccess);
  EXPECT_EQ(test::readFile(dir.path() / "out" / "f"), "fgh");
}

TEST(HostileArchiveTest, ManyEntriesShareOneDataRange) {
  // 2,048 files read from overlapping windows of one 8 KiB area: each is
  // read afresh at its own offset.
  constexpr int kEntries = 2048;
  constexpr std::size_t kFileSize = 4096;
  std::string data(2 * kFileSize, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  }
  std::string header = R"({"files":{)";
  std::vector<std::size_t> offsets;
  for (int i = 0; i < kEntries; ++i) {
    offsets.push_back(static_cast<std::size_t>(i) * 37 % kFileSize);
    header += "\"f" + std::to_string(i) + R"(":{"size":4096,"offset":)" +
              std::to_string(offsets.back()) + "},";
  }
  header.back() = '}';
  header += "}";
  TempDir dir;
  test::ProcessResult result = extract(dir, makeArchive(header, data));
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(result.exitCode, 0);
  Tree tree = test::readTree(dir.path() / "out");
  EXPECT_EQ(tree.size(), static_cast<std::size_t>(kEntries));
  for (int i = 0; i < kEntries; ++i) {
    std::string name = "f" + std::to_string(i);
    EXPECT_EQ(tree[name],
              data.substr(offsets[static_cast<std::size_t>(i)], kFileSize))
        << name;
  }
}

TEST(HostileArchiveTest, FanOutOfLinksTwelveLevelsDeep) {
  // Each level holds a file and two links to the next level, so "a" unfolds
  // into 2^13 - 1 = 8,191 copies of the file, each link followed once per
  // copy, with never more than twelve directories in the chain. "b", a bad
  // link walked next, ends the run before the levels "c1" to "c12" are
  // written once more, which would double the work and prove nothing more.
  constexpr int kLevels = 12;
  auto level = [](const std::string& name, int next) {
    std::string entry =
        "\"" + name + R"(":{"files":{"f":{"size":1,"offset":0})";
    if (next <= kLevels) {
      std::string target = "c" + std::to_string(next);
      entry +=
          R"(,"a":{"link":")" + target + R"("},"b":{"link":")" + target + "\"}";
    }
    return entry + "}}";
  };
  std::string header = R"({"files":{)" + level("a", 1) + R"(,"b":{"link":""})";
  for (int k = 1; k <= kLevels; ++k) {
    header += "," + level("c" + std::to_string(k), k + 1);
  }
  header += "}}";
  TempDir dir;
  test::ProcessResult result = extract(dir, makeArchive(header, "c"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, failureLine("Invalid ASAR link"));
  // Counted from the directory listing alone: opening 8,191 files to read
  // one byte each would cost more than the extraction under Wine.
  std::size_t files = 0;
  std::size_t directories = 0;
  for (const auto& item :
       std::filesystem::recursive_directory_iterator(dir.path() / "out")) {
    (item.is_directory() ? directories : files) += 1;
  }
  std::filesystem::path deepestA = dir.path() / "out" / "a";
  std::filesystem::path deepestB = deepestA;
  for (int k = 0; k < kLevels; ++k) {
    deepestA /= "a";
    deepestB /= "b";
  }
  EXPECT_EQ(test::readFile(deepestA / "f"), "c");
  EXPECT_EQ(test::readFile(deepestB / "f"), "c");
  // Everything is below "a": the top level holds nothing else.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir.path() / "out"),
                    std::filesystem::directory_iterator()),
      1);
  EXPECT_EQ(files, 8191u);
  EXPECT_EQ(directories, 8191u);
}

}  // namespace
}  // namespace quarrow
