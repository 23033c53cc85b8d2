// Long chains of links. Run natively only: under Wine every new file costs a
// scan of its whole directory, so writing 100,001 files into one directory
// takes the best part of an hour there, whatever the extractor does.

#include <exception>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "extract/archive_extractor.h"
#include "support/archive_builder.h"
#include "support/run_extraction.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

using test::makeArchive;
using test::runExtractionOf;
using test::TempDir;
using test::Tree;

// Links l000000 -> l000001 -> ... -> l099999, the last naming `end`.
std::string chainHeader(const std::string& end) {
  constexpr int kLinks = 100000;
  auto name = [](int i) {
    std::string digits = std::to_string(i);
    return "l" + std::string(6 - digits.size(), '0') + digits;
  };
  std::string header = R"({"files":{"f":{"size":1,"offset":0})";
  for (int i = 0; i < kLinks; ++i) {
    header += ",\"" + name(i) + "\":{\"link\":\"" +
              (i + 1 < kLinks ? name(i + 1) : end) + "\"}";
  }
  return header + "}}";
}

TEST(LinkChainTest, AHundredThousandLinksEachNamingTheNext) {
  TempDir dir;
  EXPECT_EQ(runExtractionOf(dir, makeArchive(chainHeader("f"), "c")), "");
  // Every link is written as its own copy of the file at the chain's end.
  std::size_t files = 0;
  for (const auto& item :
       std::filesystem::directory_iterator(dir.path() / "out")) {
    EXPECT_EQ(std::filesystem::file_size(item.path()), 1u);
    ++files;
  }
  EXPECT_EQ(files, 100001u);
}

TEST(LinkChainTest, AHundredThousandLinksInARing) {
  TempDir dir;
  EXPECT_EQ(runExtractionOf(dir, makeArchive(chainHeader("l000000"), "c")),
            "Circular ASAR link");
  // "f" comes first in key order and is the only thing written.
  EXPECT_EQ(test::readTree(dir.path() / "out"), (Tree{{"f", "c"}}));
}

}  // namespace
}  // namespace quarrow
