// Where the public calls meet one another: a path that extraction writes, the
// listing names and readFile serves, and none of them goes round a link
// loop that extraction refuses.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quarrow/quarrow.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

using test::makeArchive;
using test::TempDir;

// What readFile hands over, or its failure's message.
std::string read(const std::filesystem::path& archive,
                 const std::filesystem::path& path) {
  std::string bytes;
  try {
    readFile(archive, path, [&](std::span<const std::byte> piece) {
      bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    });
  } catch (const Error& failure) {
    return std::string("failure: ") + failure.what();
  }
  return bytes;
}

std::string extractionFailure(const std::filesystem::path& archive,
                              const std::filesystem::path& output) {
  try {
    extractArchive(archive, output);
  } catch (const Error& failure) {
    return failure.what();
  }
  return "";
}

TEST(ReadFileTest, FollowsLinksOnlyWhereExtractionWrites) {
  TempDir dir;
  const std::filesystem::path archive = dir.path() / "a.asar";
  test::writeFile(
      archive,
      makeArchive(
          R"({"files":{"d":{"files":{"a":{"size":3,"offset":"0"},"l":{"link":"d"}}}}})",
          "abc"));
  // Extraction writes d/a and d/l/a, then meets d/l/l: a link into the
  // directory it is writing through that same link.
  EXPECT_EQ(extractionFailure(archive, dir.path() / "out"),
            "Circular ASAR link");
  EXPECT_EQ(
      test::readTree(dir.path() / "out"),
      (test::Tree{{"d/", ""}, {"d/a", "abc"}, {"d/l/", ""}, {"d/l/a", "abc"}}));
  struct Case {
    const char* path;
    std::string result;
  } cases[] = {
      {"d/a", "abc"},
      {"d/l/a", "abc"},
      {"d/l/l/a", "failure: Circular ASAR link"},
      {"d/l/l/l/l/a", "failure: Circular ASAR link"},
      {"d/l", "failure: ASAR entry is a directory"},
      {"d/l/b", "failure: ASAR entry does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(read(archive, c.path), c.result);
  }
}

TEST(ReadFileTest, ALinkChainThroughTwoDirectoriesEndsWhereExtractionEnds) {
  TempDir dir;
  const std::filesystem::path archive = dir.path() / "a.asar";
  // p/q leads to r, and r/s back to p: p/q/s/q is the first place where the
  // chain meets a directory it is inside.
  test::writeFile(
      archive,
      makeArchive(
          R"({"files":{"p":{"files":{"f":{"size":1,"offset":"0"},"q":{"link":"r"}}},"r":{"files":{"s":{"link":"p"}}}}})",
          "x"));
  EXPECT_EQ(extractionFailure(archive, dir.path() / "out"),
            "Circular ASAR link");
  EXPECT_EQ(read(archive, "p/q/s/f"), "x");
  EXPECT_EQ(read(archive, "p/q/s/q/s/f"), "failure: Circular ASAR link");
  EXPECT_EQ(read(archive, "r/s/q/s/f"), "failure: Circular ASAR link");
}

#ifndef _WIN32
// On POSIX a lone surrogate lands on disk as its three-byte form, which is
// also what three escaped bytes land as; escaped bytes can also land as a
// character.
TEST(ReadFileTest, EveryListedPathReadsBackWhatExtractionWroteThere) {
  struct Case {
    const char* name;
    std::string header;
    std::string data;
  } cases[] = {
      {"a lone surrogate", R"({"files":{"\ud800":{"size":1,"offset":"0"}}})",
       "x"},
      {"in a directory",
       R"({"files":{"\ud800":{"files":{"\udbff":{"size":1,"offset":"0"}}}}})",
       "x"},
      {"two names, one path",
       R"({"files":{"\ud800":{"size":1,"offset":"0"},"\udced\udca0\udc80":{"size":1,"offset":"1"}}})",
       "xy"},
      {"two directories, one path",
       R"({"files":{"\ud800":{"files":{"a":{"size":1,"offset":"0"}}},"\udced\udca0\udc80":{"files":{"b":{"size":1,"offset":"1"}}}}})",
       "xy"},
      {"through a link",
       R"({"files":{"\ud800":{"files":{"a":{"size":1,"offset":"0"}}},"l":{"link":"\ud800"}}})",
       "x"},
      // Escaped bytes can also spell a character, which has no surrogate.
      {"escaped bytes that spell a character",
       R"({"files":{"\udcec\udca0\udc80":{"size":1,"offset":"0"}}})", "x"},
      {"escaped bytes and the character they spell",
       R"({"files":{"\uc800":{"size":1,"offset":"0"},"\udcec\udca0\udc80":{"size":1,"offset":"1"}}})",
       "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path archive = dir.path() / "a.asar";
    test::writeFile(archive, makeArchive(c.header, c.data));
    ASSERT_EQ(extractionFailure(archive, dir.path() / "out"), "");
    std::size_t files = 0;
    listArchive(archive, [&](const Entry& entry) {
      if (entry.kind == EntryKind::File) {
        ++files;
        EXPECT_EQ(read(archive, entry.path),
                  test::readFile(dir.path() / "out" / entry.path))
            << entry.path;
      }
    });
    EXPECT_GT(files, 0u);
  }
}
#endif

}  // namespace
}  // namespace quarrow
