/*
 * Pins what an extraction writes below out for each shape of header entry (files, directories,
 * links and unpacked entries) together with the exact failure text. A parameterized table pairs a
 * header and a data area with the full expected tree. Each case compares both the failure and the
 * tree, so whatever a failing walk wrote before it stopped is part of the expectation. Fixed tests
 * then cover output that already exists, unpacked sources read from beside the archive, and the
 * paths named when such a copy fails.
 */
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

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

// One table row. In tree, directories are keys ending in a slash with empty content, and files map
// to their bytes.
struct WalkCase {
  const char* name;
  // Keys match fields only when exact. In KeysThatOnlyLookLikeFields only offset "1" and size 1
  // count, so f reads y. In ALinkAmongManyMembers, link wins over size 5 and offset 9, which lie
  // past the data.
  std::string header;
  // The data area that every offset counts from.
  std::string data;
  Tree tree;            // what is below the output root afterwards
  std::string failure;  // "" for success
};

// Lets googletest print a failing case by its name rather than dumping its fields.
void PrintTo(const WalkCase& c, std::ostream* out) {
  *out << c.name;
}

// Links are written as copies of their targets, so a directory link yields real subdirectories
// such as l/e/f. A cycle is refused one level in: DirectoryContainingItsOwnLink writes d/l/f
// before failing at d/l/l, and TwoDirectoryRing fails inside a/to-b/to-a before b is written.
class WalkTest : public testing::TestWithParam<WalkCase> {};

// Names each instantiated test after its case, so names within a suite must be unique and made
// only of letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<WalkCase>& walkCase) {
  return walkCase.param.name;
}

// The tree is compared on failure too, so cases that stop midway list what was written first. In
// SiblingsBeforeABadNameStay, a and b are written and d is not, although d comes first in the
// text.
TEST_P(WalkTest, WritesExactlyTheExpectedTree) {
  const WalkCase& c = GetParam();
  TempDir dir;
  EXPECT_EQ(runExtractionOf(dir, makeArchive(c.header, c.data)), c.failure);
  EXPECT_EQ(test::readTree(dir.path() / "out"), c.tree);
}

// One MiB of one letter, for a file that exactly fills a 1 MiB piece and one that runs a byte past
// it.
const std::string kMiB(std::size_t{1} << 20, 'm');

// Rules the cases trace: size and offset are decimal text or numbers, and size is read first. A
// file needs offset even when its size is 0. The range must end within the data, so offset 1 +
// size 2 fits "abc" and offset 4 does not; values near 2^64 are refused rather than wrapped. Only
// the boolean true makes an entry unpacked. A files member makes a directory even beside link, and
// an entry with neither, null included, is read as a file.
INSTANTIATE_TEST_SUITE_P(
    Files, WalkTest,
    testing::Values(
        WalkCase{"EmptyRoot", R"({"files":{}})", "", {}, ""},
        WalkCase{"EmptyDirectory",
                 R"({"files":{"d":{"files":{}}}})",
                 "",
                 {{"d/", ""}},
                 ""},
        WalkCase{"FilesAndNesting",
                 R"({"files":{"b.txt":{"size":3,"offset":"0"},
                     "d":{"files":{"e":{"files":{"f":{"size":"2","offset":"3"}}}}}}})",
                 "abcde",
                 {{"b.txt", "abc"}, {"d/", ""}, {"d/e/", ""}, {"d/e/f", "de"}},
                 ""},
        WalkCase{
            "SharedDataRange",
            R"({"files":{"x":{"size":2,"offset":1},"y":{"size":2,"offset":1}}})",
            "abc",
            {{"x", "bc"}, {"y", "bc"}},
            ""},
        WalkCase{
            "SiblingsBeforeABadNameStay",
            R"({"files":{"d":{"size":1,"offset":0},"c*":{"size":1,"offset":0},
                     "a":{"files":{"in":{"size":1,"offset":0}}},"b":{"size":1,"offset":0}}})",
            "z",
            {{"a/", ""}, {"a/in", "z"}, {"b", "z"}},
            "Unsafe or unsupported ASAR entry name"},
        WalkCase{"ZeroSizeFile",
                 R"({"files":{"e":{"size":0,"offset":3}}})",
                 "abc",
                 {{"e", ""}},
                 ""},
        WalkCase{"ZeroSizeStillNeedsOffset",
                 R"({"files":{"e":{"size":0}}})",
                 "abc",
                 {},
                 "Missing or invalid numeric ASAR field"},
        WalkCase{"SizeIsReadBeforeOffset",
                 R"({"files":{"e":{"size":"x"}}})",
                 "",
                 {},
                 "Invalid numeric ASAR field"},
        WalkCase{"EndsAtTheLastByte",
                 R"({"files":{"e":{"size":2,"offset":1}}})",
                 "abc",
                 {{"e", "bc"}},
                 ""},
        WalkCase{"OneByteTooFar",
                 R"({"files":{"e":{"size":3,"offset":1}}})",
                 "abc",
                 {},
                 "ASAR file data is outside the archive"},
        WalkCase{"OffsetPastTheEnd",
                 R"({"files":{"e":{"size":0,"offset":4}}})",
                 "abc",
                 {},
                 "ASAR file data is outside the archive"},
        WalkCase{
            "SizeNearTheLimitDoesNotWrap",
            R"({"files":{"e":{"size":"18446744073709551615","offset":1}}})",
            "abc",
            {},
            "ASAR file data is outside the archive"},
        WalkCase{
            "OffsetNearTheLimitDoesNotWrap",
            R"({"files":{"e":{"size":2,"offset":"18446744073709551615"}}})",
            "abc",
            {},
            "ASAR file data is outside the archive"},
        WalkCase{"OneChunkExactly",
                 R"({"files":{"e":{"size":1048576,"offset":0}}})",
                 kMiB,
                 {{"e", kMiB}},
                 ""},
        WalkCase{"OneChunkAndOneByte",
                 R"({"files":{"e":{"size":1048577,"offset":0}}})",
                 kMiB + "!",
                 {{"e", kMiB + "!"}},
                 ""},
        WalkCase{"UnpackedOnlyWhenBooleanTrue",
                 R"({"files":{"f":{"unpacked":false,"size":1,"offset":0},
                     "s":{"unpacked":"true","size":1,"offset":1},
                     "n":{"unpacked":1,"size":1,"offset":2}}})",
                 "fsn",
                 {{"f", "f"}, {"s", "s"}, {"n", "n"}},
                 ""},
        WalkCase{"NonObjectEntryIsAFileWithoutSize",
                 R"({"files":{"d":{"files":{"n":5}}}})",
                 "",
                 {{"d/", ""}},
                 "Missing or invalid numeric ASAR field"},
        WalkCase{"FilesWinsOverLink",
                 R"({"files":{"d":{"files":{},"link":5}}})",
                 "",
                 {{"d/", ""}},
                 ""},
        WalkCase{"FilesMustBeAnObject",
                 R"({"files":{"d":{"files":[]}}})",
                 "",
                 {},
                 "Invalid ASAR directory"},
        WalkCase{
            "OtherMembersIgnored",
            R"({"files":{"f":{"size":1,"offset":0,"integrity":{},"executable":true}}})",
            "x",
            {{"f", "x"}},
            ""},
        // Keys as long as the ones read, or differing in one unit, are
        // other members.
        WalkCase{"KeysThatOnlyLookLikeFields",
                 R"({"files":{"f":{"Size":9,"sizz":9,"offset":"1","size":1,
                     "offsex":9,"linx":"g","filez":{},"unpackeD":true},
                     "g":{"size":1,"offset":0}}})",
                 "xy",
                 {{"f", "y"}, {"g", "x"}},
                 ""},
        // Entries with no content of their own, after a sibling: the walk
        // looks ahead at them while the sibling is written.
        WalkCase{"AnEmptyEntryAfterASibling",
                 R"({"files":{"a":{"size":1,"offset":0},"b":{}}})",
                 "x",
                 {{"a", "x"}},
                 "Missing or invalid numeric ASAR field"},
        WalkCase{"ANullEntryAfterASibling",
                 R"({"files":{"a":{"size":1,"offset":0},"b":null}})",
                 "x",
                 {{"a", "x"}},
                 "Missing or invalid numeric ASAR field"},
        WalkCase{"AFieldUnderAnotherLengthIsMissing",
                 R"({"files":{"f":{"siz":1,"offset":0}}})",
                 "x",
                 {},
                 "Missing or invalid numeric ASAR field"},
        // Entries with many members, where the fields are looked up by key
        // rather than found in one pass: each kind of entry, read the same.
        WalkCase{"AFileAmongManyMembers",
                 R"({"files":{"f":{"a":1,"b":2,"c":3,"d":4,"e":5,"g":6,"h":7,
                     "i":8,"offset":"1","size":2,"unpacked":false}}})",
                 "xyz",
                 {{"f", "yz"}},
                 ""},
        WalkCase{"ADirectoryAndLinkAmongManyMembers",
                 R"({"files":{"d":{"a":1,"b":2,"c":3,"d":4,"e":5,"g":6,"h":7,
                     "i":8,"link":"f","files":{"in":{"size":1,"offset":0}}},
                     "f":{"size":1,"offset":0}}})",
                 "x",
                 {{"d/", ""}, {"d/in", "x"}, {"f", "x"}},
                 ""},
        WalkCase{"ALinkAmongManyMembers",
                 R"({"files":{"f":{"size":1,"offset":0},
                     "l":{"a":1,"b":2,"c":3,"d":4,"e":5,"g":6,"h":7,"i":8,
                     "link":"f","size":5,"offset":9}}})",
                 "x",
                 {{"f", "x"}, {"l", "x"}},
                 ""},
        WalkCase{"AFileMissingSizeAmongManyMembers",
                 R"({"files":{"f":{"a":1,"b":2,"c":3,"d":4,"e":5,"g":6,"h":7,
                     "i":8,"offset":0}}})",
                 "x",
                 {},
                 "Missing or invalid numeric ASAR field"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Links, WalkTest,
    testing::Values(
        WalkCase{"LinkToFile",
                 R"({"files":{"f":{"size":2,"offset":0},"l":{"link":"f"}}})",
                 "ab",
                 {{"f", "ab"}, {"l", "ab"}},
                 ""},
        WalkCase{
            "LinkToLinkToFile",
            R"({"files":{"f":{"size":2,"offset":0},"l1":{"link":"l2"},"l2":{"link":"f"}}})",
            "ab",
            {{"f", "ab"}, {"l1", "ab"}, {"l2", "ab"}},
            ""},
        WalkCase{
            "LinkToDirectory",
            R"({"files":{"d":{"files":{"e":{"files":{"f":{"size":1,"offset":0}}}}},
                     "l":{"link":"d"}}})",
            "x",
            {{"d/", ""},
             {"d/e/", ""},
             {"d/e/f", "x"},
             {"l/", ""},
             {"l/e/", ""},
             {"l/e/f", "x"}},
            ""},
        WalkCase{
            "TextIsFromTheRoot",
            R"({"files":{"d":{"files":{"l":{"link":"x"},"x":{"size":1,"offset":1}}},
                     "x":{"size":1,"offset":0}}})",
            "RD",
            {{"d/", ""}, {"d/l", "R"}, {"d/x", "D"}, {"x", "R"}},
            ""},
        WalkCase{
            "BothSeparatorsAndOneTrailing",
            R"({"files":{"a":{"files":{"b":{"size":1,"offset":0}}},
                     "l1":{"link":"a/b"},"l2":{"link":"a\\b"},"l3":{"link":"a/b/"}}})",
            "q",
            {{"a/", ""}, {"a/b", "q"}, {"l1", "q"}, {"l2", "q"}, {"l3", "q"}},
            ""},
        WalkCase{"LeadingSeparator",
                 R"({"files":{"f":{"size":0,"offset":0},"l":{"link":"/f"}}})",
                 "",
                 {{"f", ""}},
                 "Unsafe or unsupported ASAR entry name"},
        WalkCase{
            "DoubleSeparator",
            R"({"files":{"a":{"files":{"b":{"size":0,"offset":0}}},"l":{"link":"a//b"}}})",
            "",
            {{"a/", ""}, {"a/b", ""}},
            "Unsafe or unsupported ASAR entry name"},
        WalkCase{
            "TwoTrailingSeparators",
            R"({"files":{"a":{"files":{"b":{"size":0,"offset":0}}},"l":{"link":"a/b//"}}})",
            "",
            {{"a/", ""}, {"a/b", ""}},
            "Unsafe or unsupported ASAR entry name"},
        WalkCase{
            "DotDotComponent",
            R"({"files":{"a":{"files":{}},"f":{"size":0,"offset":0},"l":{"link":"a/../f"}}})",
            "",
            {{"a/", ""}, {"f", ""}},
            "Unsafe or unsupported ASAR entry name"},
        WalkCase{"DotComponent",
                 R"({"files":{"f":{"size":0,"offset":0},"l":{"link":"./f"}}})",
                 "",
                 {{"f", ""}},
                 "Unsafe or unsupported ASAR entry name"},
        WalkCase{"DrivePrefix",
                 R"({"files":{"l":{"link":"C:/f"}}})",
                 "",
                 {},
                 "Unsafe or unsupported ASAR entry name"},
        WalkCase{"ThroughAFile",
                 R"({"files":{"f":{"size":0,"offset":0},"l":{"link":"f/x"}}})",
                 "",
                 {{"f", ""}},
                 "Invalid ASAR link target"},
        WalkCase{
            "ThroughALink",
            R"({"files":{"d":{"files":{"x":{"size":0,"offset":0}}},"e":{"link":"d"},
                     "l":{"link":"e/x"}}})",
            "",
            {{"d/", ""}, {"d/x", ""}, {"e/", ""}, {"e/x", ""}},
            "Invalid ASAR link target"},
        WalkCase{"Missing",
                 R"({"files":{"d":{"files":{}},"l":{"link":"d/nothing"}}})",
                 "",
                 {{"d/", ""}},
                 "ASAR link target does not exist"},
        WalkCase{"CaseCounts",
                 R"({"files":{"F":{"size":0,"offset":0},"l":{"link":"f"}}})",
                 "",
                 {{"F", ""}},
                 "ASAR link target does not exist"},
        WalkCase{"EmptyText",
                 R"({"files":{"l":{"link":""}}})",
                 "",
                 {},
                 "Invalid ASAR link"},
        WalkCase{"NumberText",
                 R"({"files":{"l":{"link":1}}})",
                 "",
                 {},
                 "Invalid ASAR link"},
        WalkCase{"NamesItself",
                 R"({"files":{"l":{"link":"l"}}})",
                 "",
                 {},
                 "Circular ASAR link"},
        WalkCase{"NameEachOther",
                 R"({"files":{"a":{"link":"b"},"b":{"link":"a"}}})",
                 "",
                 {},
                 "Circular ASAR link"},
        WalkCase{
            "DirectoryContainingItsOwnLink",
            R"({"files":{"d":{"files":{"f":{"size":1,"offset":0},"l":{"link":"d"}}}}})",
            "x",
            {{"d/", ""}, {"d/f", "x"}, {"d/l/", ""}, {"d/l/f", "x"}},
            "Circular ASAR link"},
        WalkCase{"TwoDirectoryRing",
                 R"({"files":{"a":{"files":{"to-b":{"link":"b"}}},
                     "b":{"files":{"to-a":{"link":"a"}}}}})",
                 "",
                 {{"a/", ""}, {"a/to-b/", ""}, {"a/to-b/to-a/", ""}},
                 "Circular ASAR link"},
        WalkCase{"SameTargetTwiceSideBySide",
                 R"({"files":{"d":{"files":{"f":{"size":1,"offset":0}}},
                     "x":{"files":{"l1":{"link":"d"},"l2":{"link":"d"}}}}})",
                 "v",
                 {{"d/", ""},
                  {"d/f", "v"},
                  {"x/", ""},
                  {"x/l1/", ""},
                  {"x/l1/f", "v"},
                  {"x/l2/", ""},
                  {"x/l2/f", "v"}},
                 ""}),
    caseName);

// A file already at a written path is truncated to the new content, a directory is reused, and
// entries the archive does not name stay untouched.
TEST(WalkTest, ExistingFilesAreTruncatedAndDirectoriesReused) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "out" / "d");
  test::writeFile(dir.path() / "out" / "d" / "f", "old and longer");
  test::writeFile(dir.path() / "out" / "keep", "untouched");
  EXPECT_EQ(
      runExtractionOf(
          dir, makeArchive(
                   R"({"files":{"d":{"files":{"f":{"size":3,"offset":0}}}}})",
                   "new")),
      "");
  EXPECT_EQ(test::readTree(dir.path() / "out"),
            (Tree{{"d/", ""}, {"d/f", "new"}, {"keep", "untouched"}}));
}

// The unpacked file comes from beside the archive at its own path, d/u. The link l to it is also
// copied from the unpacked directory at the link's own path, so l holds "link's own" rather than
// "real".
TEST(WalkTest, UnpackedFilesComeFromBesideTheArchiveUnderTheWrittenPath) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "a.asar.unpacked" / "d");
  test::writeFile(dir.path() / "a.asar.unpacked" / "d" / "u", "real");
  test::writeFile(dir.path() / "a.asar.unpacked" / "l", "link's own");
  EXPECT_EQ(runExtractionOf(
                dir, makeArchive(
                         R"({"files":{"d":{"files":{"u":{"unpacked":true}}},
                                          "l":{"link":"d/u"}}})")),
            "");
  EXPECT_EQ(test::readTree(dir.path() / "out"),
            (Tree{{"d/", ""}, {"d/u", "real"}, {"l", "link's own"}}));
}

// The failure starts with copy_file: and quotes the source beside the archive, then the target
// under out.
TEST(WalkTest, MissingUnpackedSourceFailsWithBothPaths) {
  TempDir dir;
  std::string failure =
      runExtractionOf(dir, makeArchive(R"({"files":{"u":{"unpacked":true}}})"));
  EXPECT_EQ(failure.rfind("copy_file: ", 0), 0u) << failure;
  std::string source = (dir.path() / "a.asar.unpacked" / "u").string();
  std::string target = (dir.path() / "out" / "u").string();
  EXPECT_NE(failure.find("\"" + source + "\", \"" + target + "\""),
            std::string::npos)
      << failure;
}

}  // namespace
}  // namespace quarrow
