// Integrity records and single-file reads through the public interface.

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sha256.h"
#include "quarrow/quarrow.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"

namespace quarrow {
namespace {

using test::makeArchive;
using test::TempDir;

// Hex-encodes the SHA-256 of the bytes in lowercase, high nibble first, so a byte 0x3A becomes
// "3a"; the cases build their records from these digests.
std::string sha(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  platform::Sha256 hash;
  hash.update(bytes.data(), bytes.size());
  std::string text;
  for (unsigned char byte : hash.finish()) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::string inQuotes(const std::string& text) {
  return "\"" + text + "\"";
}

// A record of SHA256 with blockSize 4 over `content`, blocks as listed.
std::string record(const std::string& content,
                   const std::vector<std::string>& blocks,
                   const std::string& blockSize = "4") {
  std::string list;
  for (const std::string& block : blocks) {
    // Joins quoted block hashes with commas and no leading comma, so blocks {"ab","c"} give the
    // two quoted digests separated by one comma.
    list += (list.empty() ? "" : ",") + inQuotes(sha(block));
  }
  // blockSize is spliced in unquoted, so callers can pass JSON that is not a whole number, such as
  // 4.0 or a quoted "4", to build bad records.
  return R"({"algorithm":"SHA256","hash":)" + inQuotes(sha(content)) +
         R"(,"blockSize":)" + blockSize + R"(,"blocks":[)" + list + "]}";
}

// A comparable copy of an IntegrityReport with the path flattened to its generic string, so a
// whole list of reports can be checked with one EXPECT_EQ.
struct Report {
  std::string path;
  IntegrityStatus status;
  std::string detail;
  friend bool operator==(const Report&, const Report&) = default;
};

// Lets googletest print a Report in failure messages; the status is shown as its integer value.
void PrintTo(const Report& report, std::ostream* out) {
  *out << report.path << " " << static_cast<int>(report.status) << " "
       << report.detail;
}

// Keeps every report that verifyArchive hands to the callback, in the order given; an exception
// from verifyArchive reaches the caller, and any reports gathered so far are lost.
std::vector<Report> verify(const std::filesystem::path& archive) {
  std::vector<Report> reports;
  verifyArchive(archive, [&](const IntegrityReport& report) {
    reports.push_back(
        {report.path.generic_string(), report.status, report.detail});
  });
  return reports;
}

// One data-area file `f` holding `data`, with `integrity` as its record.
std::vector<Report> verifyOne(const std::string& data,
                              const std::string& integrity) {
  // The archive has one packed entry at offset 0 whose size is the data's length, so the record is
  // checked against exactly these bytes.
  TempDir dir;
  test::writeFile(
      dir.path() / "a.asar",
      makeArchive(R"({"files":{"f":{"size":)" + std::to_string(data.size()) +
                      R"(,"offset":"0","integrity":)" + integrity + "}}}",
                  data));
  return verify(dir.path() / "a.asar");
}

TEST(VerifyArchiveTest, RecordsOverSmallBlocks) {
  const std::string ten = "abcdefghij";
  const std::string eight = "abcdefgh";
  using S = IntegrityStatus;
  // A record with only the whole-file hash and neither blockSize nor blocks, which the cases
  // expect to verify.
  const std::string hashOnly =
      R"({"algorithm":"SHA256","hash":)" + inQuotes(sha(ten)) + "}";
  // Turns a lowercase digest into quoted upper case, to show that hex digits are compared without
  // regard to case.
  auto upper = [](std::string hex) {
    for (char& c : hex) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return inQuotes(hex);
  };
  const std::string upperCase =
      R"({"algorithm":"SHA256","hash":)" + upper(sha(ten)) +
      R"(,"blockSize":4,"blocks":[)" + upper(sha("abcd")) + "," +
      upper(sha("efgh")) + "," + upper(sha("ij")) + "]}";
  // With blockSize 4, the ten bytes split into abcd, efgh and ij, so three block hashes are
  // expected. Eight bytes give exactly two, and then one trailing empty block is still accepted,
  // while a second one, or one that is not empty, is not. Empty content verifies with no block or
  // with one empty block.
  struct Case {
    const char* what;
    std::string data;
    std::string integrity;
    IntegrityStatus status;
    std::string detail;
  } cases[] = {
      {"matching", ten, record(ten, {"abcd", "efgh", "ij"}), S::Verified, ""},
      {"upper-case hex", ten, upperCase, S::Verified, ""},
      {"hash alone", ten, hashOnly, S::Verified, ""},
      {"a content byte changed", "abcdefghiX",
       record(ten, {"abcd", "efgh", "ij"}), S::Differs, "hash differs"},
      {"one block changed", ten, record(ten, {"abcd", "efgX", "ij"}),
       S::Differs, "block 2 of 3 differs"},
      {"a block missing", ten, record(ten, {"abcd", "efgh"}), S::Differs,
       "2 blocks listed, 3 expected"},
      {"a block extra", ten, record(ten, {"abcd", "efgh", "ij", ""}),
       S::Differs, "4 blocks listed, 3 expected"},
      {"exact multiple", eight, record(eight, {"abcd", "efgh"}), S::Verified,
       ""},
      {"exact multiple, empty block after", eight,
       record(eight, {"abcd", "efgh", ""}), S::Verified, ""},
      {"exact multiple, other block after", eight,
       record(eight, {"abcd", "efgh", "x"}), S::Differs,
       "block 3 of 3 differs"},
      {"exact multiple, two blocks after", eight,
       record(eight, {"abcd", "efgh", "", ""}), S::Differs,
       "4 blocks listed, 2 expected"},
      {"empty, no block", "", record("", {}), S::Verified, ""},
      {"empty, one empty block", "", record("", {""}), S::Verified, ""},
      {"one block, whole file", "abc", record("abc", {"abc"}), S::Verified, ""},
      {"one block, stale block", "abc", record("abc", {"abd"}), S::Differs,
       "block 1 of 1 differs"},
      // Bad records, each detail.
      {"not an object", ten, "[]", S::BadRecord, "integrity is not an object"},
      {"no algorithm", ten, R"({"hash":"00"})", S::BadRecord,
       "algorithm is not a string"},
      {"other algorithm", ten, R"({"algorithm":"sha256","hash":"00"})",
       S::BadRecord, "unsupported algorithm \"sha256\""},
      {"algorithm with a control character", ten,
       R"({"algorithm":"MD5\n","hash":"00"})", S::BadRecord,
       "unsupported algorithm \"MD5\\u000a\""},
      {"short hash", ten, R"({"algorithm":"SHA256","hash":"00"})", S::BadRecord,
       "hash is not 64 hex digits"},
      {"hash not hex", ten,
       R"({"algorithm":"SHA256","hash":")" + std::string(63, '0') + "g\"}",
       S::BadRecord, "hash is not 64 hex digits"},
      {"blockSize alone", ten,
       R"({"algorithm":"SHA256","hash":)" + inQuotes(sha(ten)) +
           R"(,"blockSize":4})",
       S::BadRecord, "blockSize without blocks"},
      {"blocks alone", ten,
       R"({"algorithm":"SHA256","hash":)" + inQuotes(sha(ten)) +
           R"(,"blocks":[]})",
       S::BadRecord, "blocks without blockSize"},
      {"blockSize 0", ten, record(ten, {}, "0"), S::BadRecord,
       "blockSize is not a positive whole number"},
      {"blockSize a fraction", ten, record(ten, {}, "4.0"), S::BadRecord,
       "blockSize is not a positive whole number"},
      {"blockSize a string", ten, record(ten, {}, "\"4\""), S::BadRecord,
       "blockSize is not a positive whole number"},
      {"blocks not a list", ten,
       R"({"algorithm":"SHA256","hash":)" + inQuotes(sha(ten)) +
           R"(,"blockSize":4,"blocks":{}})",
       S::BadRecord, "blocks is not a list of 64 hex digits"},
      {"a block not hex", ten,
       R"({"algorithm":"SHA256","hash":)" + inQuotes(sha(ten)) +
           R"(,"blockSize":4,"blocks":["zz"]})",
       S::BadRecord, "blocks is not a list of 64 hex digits"},
  };
  // SCOPED_TRACE names the case so a failure shows which record broke; each case builds its own
  // archive in a fresh temporary directory.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(verifyOne(c.data, c.integrity),
              (std::vector<Report>{{"f", c.status, c.detail}}));
  }
}

TEST(VerifyArchiveTest, UnpackedFilesLinksAndFilesWithoutRecords) {
  TempDir dir;
  // One record shared by m and u, over the eight bytes "unpacked" split into unpa and cked.
  const std::string good = record("unpacked", {"unpa", "cked"});
  // The header lists d, l, m, n and u, and the reports arrive in that order, with the directory's
  // file given by its full path d/f.
  test::writeFile(dir.path() / "a.asar", makeArchive(R"({"files":{
          "d":{"files":{"f":{"size":2,"offset":"0","integrity":)" +
                                                         record("hi", {"hi"}) +
                                                         R"(}}},
          "l":{"link":"d/f"},
          "m":{"unpacked":true,"integrity":)" + good + R"(},
          "n":{"size":0,"offset":"0"},
          "u":{"unpacked":true,"integrity":)" + good + "}}}",
                                                     "hi"));
  // Only u gets a file under the .unpacked directory; m is left without one, so it yields the
  // Unreadable report.
  std::filesystem::create_directory(dir.path() / "a.asar.unpacked");
  test::writeFile(dir.path() / "a.asar.unpacked" / "u", "unpacked");
  std::vector<Report> reports = verify(dir.path() / "a.asar");
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_EQ(reports[0], (Report{"d/f", IntegrityStatus::Verified, ""}));
  // A link's file is checked against its target's record.
  EXPECT_EQ(reports[1], (Report{"l", IntegrityStatus::Verified, ""}));
  // A missing unpacked source is reported, and the walk goes on.
  EXPECT_EQ(reports[2].status, IntegrityStatus::Unreadable);
  EXPECT_EQ(reports[2].detail.rfind("open: ", 0), 0u) << reports[2].detail;
  // n has no integrity field, which gives NoRecord with an empty detail rather than an error.
  EXPECT_EQ(reports[3], (Report{"n", IntegrityStatus::NoRecord, ""}));
  EXPECT_EQ(reports[4], (Report{"u", IntegrityStatus::Verified, ""}));
}

TEST(VerifyArchiveTest, FailsWhereListingFails) {
  TempDir dir;
  // a is empty and fits, but b claims five bytes at offset 0 of an empty data area, so it lies
  // past the end of the archive.
  test::writeFile(dir.path() / "a.asar",
                  makeArchive(R"({"files":{"a":{"size":0,"offset":"0"},
                                              "b":{"size":5,"offset":"0"}}})"));
  std::vector<std::string> seen;
  try {
    verifyArchive(dir.path() / "a.asar", [&](const IntegrityReport& report) {
      seen.push_back(report.path.generic_string());
    });
    FAIL() << "no exception";
  } catch (const Error& failure) {
    EXPECT_STREQ(failure.what(), "ASAR file data is outside the archive");
  }
  // a was reported before the error surfaced at b, so reports are handed over as the walk
  // proceeds, not after every entry has been checked.
  EXPECT_EQ(seen, std::vector<std::string>{"a"});
}

// Concatenates the pieces readFile hands to the callback, in order, into one string.
std::string read(const std::filesystem::path& archive,
                 const std::filesystem::path& path) {
  std::string bytes;
  readFile(archive, path, [&](std::span<const std::byte> piece) {
    bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  return bytes;
}

TEST(ReadFileTest, ReadsWhatExtractionWouldWrite) {
  TempDir dir;
  // Three MiB plus five bytes, so with pieces of at most 1 MiB the read needs several pieces and
  // the largest can reach the cap.
  const std::string big(3 * (1 << 20) + 5, 'b');
  // The data area is "hi" followed by big, so big sits at offset 2 and d/f covers the first two
  // bytes.
  test::writeFile(dir.path() / "a.asar", makeArchive(R"({"files":{
          "big":{"size":)" + std::to_string(big.size()) +
                                                         R"(,"offset":"2"},
          "d":{"files":{"f":{"size":2,"offset":"0"},"u":{"unpacked":true}}},
          "e":{"link":"d"},
          "x":{"files":{"bad/name":{"size":0,"offset":"0"}}}}})",
                                                     "hi" + big));
  // The two unpacked copies of u differ, so the reads show which directory a path resolves under:
  // e/u comes from under e even though e links to d.
  std::filesystem::create_directories(dir.path() / "a.asar.unpacked" / "e");
  test::writeFile(dir.path() / "a.asar.unpacked" / "e" / "u", "through e");
  std::filesystem::create_directories(dir.path() / "a.asar.unpacked" / "d");
  test::writeFile(dir.path() / "a.asar.unpacked" / "d" / "u", "through d");
  const std::filesystem::path archive = dir.path() / "a.asar";
  EXPECT_EQ(read(archive, "d/f"), "hi");
  EXPECT_EQ(read(archive, "e/f"), "hi");
  // An unpacked file comes from under the path asked for, as it is copied.
  EXPECT_EQ(read(archive, "e/u"), "through e");
  // A leading slash is dropped, so /d/f is the same entry as d/f.
  EXPECT_EQ(read(archive, "/d/f"), "hi");
  // Byte for byte what extraction writes there.
  ASSERT_THROW(extractArchive(archive, dir.path() / "out"), Error);
  for (const char* path : {"d/f", "d/u", "e/f", "e/u"}) {
    EXPECT_EQ(read(archive, path), test::readFile(dir.path() / "out" / path))
        << path;
  }
  // Pieces of at most 1 MiB.
  std::size_t largest = 0;
  std::string whole;
  // Tracks the biggest piece; with 3 MiB plus 5 bytes it equals exactly 1 MiB, so pieces are
  // capped rather than the file arriving in one piece.
  readFile(archive, "big", [&](std::span<const std::byte> piece) {
    largest = std::max(largest, piece.size());
    whole.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  EXPECT_EQ(whole, big);
  EXPECT_EQ(largest, std::size_t{1} << 20);

  // Each case pairs a path with the expected message, or with nullptr where the read must succeed;
  // e links to a directory, so it is refused as one, and the empty path names the root.
  struct Case {
    const char* path;
    const char* failure;
  } cases[] = {
      {"d", "ASAR entry is a directory"},
      {"e", "ASAR entry is a directory"},
      {"", "ASAR entry is a directory"},
      {"missing", "ASAR entry does not exist"},
      {"d/f/g", "ASAR entry does not exist"},
      {"d/../d/f", "Unsafe or unsupported ASAR entry name"},
      // The rest of the tree is not judged.
      {"d/f", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      read(archive, c.path);
      EXPECT_EQ(c.failure, nullptr);
    } catch (const Error& failure) {
      // ASSERT_NE ends the test at the first unexpected throw and prints that exception's message.
      ASSERT_NE(c.failure, nullptr) << failure.what();
      EXPECT_STREQ(failure.what(), c.failure);
    }
  }
}

}  // namespace
}  // namespace quarrow
