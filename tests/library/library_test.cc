// The public interface, against the command line and against the tree that
// extraction writes.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "quarrow/quarrow.h"
#include "support/archive_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

using test::makeArchive;
using test::TempDir;

// An archive beside its unpacked files, in a directory of its own.
struct Fixture {
  const char* what;
  std::string archive;
  std::map<std::string, std::string> unpacked = {};
};

// Writes the archive as a.asar and each unpacked file under a.asar.unpacked/<name>, making parent
// directories first, so nested names such as "d/u" land at their own depth.
void lay(const TempDir& dir, const Fixture& fixture) {
  test::writeFile(dir.path() / "a.asar", fixture.archive);
  for (const auto& [name, content] : fixture.unpacked) {
    std::filesystem::path path = dir.path() / "a.asar.unpacked" / name;
    std::filesystem::create_directories(path.parent_path());
    test::writeFile(path, content);
  }
}

// The failure's message, or "" when the call succeeds.
std::string extractWithLibrary(const std::filesystem::path& archive,
                               const std::filesystem::path& output) {
  // Only Error is caught, so any other exception leaves the test as a failure of its own rather
  // than as a message.
  try {
    extractArchive(archive, output);
    return "";
  } catch (const Error& failure) {
    return failure.what();
  }
}

// Lets a comparison tell three outcomes apart: no output at all, a plain file where a directory
// was expected, or the tree written under the root.
test::Tree treeOrNothing(const std::filesystem::path& root) {
  if (!std::filesystem::exists(root)) {
    return {{"(nothing)", ""}};
  }
  if (!std::filesystem::is_directory(root)) {
    return {{"(file)", test::readFile(root)}};
  }
  return test::readTree(root);
}

// A link to a file (a), a link to that link (b), and a link to a directory (e) that holds an
// unpacked entry, so e/u must be sought under the path e/u and not under d/u.
const char kLinks[] = R"({"files":{
    "a":{"link":"d/f"},
    "b":{"link":"a"},
    "d":{"files":{"f":{"size":2,"offset":"0"},"u":{"unpacked":true}}},
    "e":{"link":"d"}}})";

// Built afresh on each call and shared by the tests below; "frame" is raw bytes not made by
// makeArchive, so it reaches the header-size check directly.
std::vector<Fixture> fixtures() {
  return {
      {"links", makeArchive(kLinks, "hi"), {{"d/u", "U"}, {"e/u", "E"}}},
      {"bad name after two entries",
       makeArchive(R"({"files":{"a":{"size":1,"offset":"0"},
                                "b":{"files":{"c":{"size":1,"offset":"1"}}},
                                "c/..":{"size":0,"offset":"0"}}})",
                   "xy")},
      {"frame", std::string("\x04\0\0\0\x07\0\0\0", 8)},
      {"json", makeArchive(R"({"files":{}} x)")},
      {"outside the archive",
       makeArchive(R"({"files":{"a":{"size":1,"offset":"0"},
                                "b":{"size":2,"offset":"0"}}})",
                   "x")},
      {"circular link", makeArchive(R"({"files":{"f":{"size":0,"offset":"0"},
                                                "l":{"link":"m"},"m":{"link":"l"}}})")},
      {"missing unpacked source",
       makeArchive(
           R"({"files":{"a":{"size":0,"offset":"0"},"u":{"unpacked":true}}})")},
  };
}

// Returns a copy of the fixture whose label matches; an unknown label adds a test failure and
// returns a default Fixture.
Fixture named(const std::string& what) {
  for (Fixture& fixture : fixtures()) {
    if (fixture.what == what) {
      return fixture;
    }
  }
  ADD_FAILURE() << "no fixture " << what;
  return {};
}

// Each fixture goes through the library, then through the command line into the same output path,
// and both must leave the same tree and report the same success or message.
TEST(LibraryTest, ExtractionAgreesWithTheCommandLine) {
  std::vector<Fixture> cases = fixtures();
  for (const Fixture& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    lay(dir, c);
    const std::filesystem::path output = dir.path() / "out";
    std::string failure = extractWithLibrary(dir.path() / "a.asar", output);
    test::Tree written = treeOrNothing(output);
    // The command must start from the same empty place, or it would meet what the library already
    // wrote.
    std::filesystem::remove_all(output);
    test::ProcessResult command =
        test::runQuarrow({dir.path() / "a.asar", output});
    // On success the command prints test::kSuccess; on failure its error stream carries the
    // library's message in test::failureLine form.
    if (failure.empty()) {
      EXPECT_EQ(command.out, test::kSuccess);
    } else {
      EXPECT_EQ(command.err, test::failureLine(failure));
    }
    // Compared even after a failure, so the partial trees left by both ways must agree as well.
    EXPECT_EQ(treeOrNothing(output), written);
  }
}

// What listArchive reports, one line an entry: the path with '/'
// separators and a '/' after a directory, then a file's bytes in the archive
// or an unpacked file's source.
struct Listing {
  std::vector<std::string> lines;
  std::string failure;
};

// The whole archive is read once so that each file line can show its bytes; a failure keeps the
// lines reported before it.
Listing listOf(const std::filesystem::path& archive) {
  const std::string bytes = test::readFile(archive);
  Listing listing;
  try {
    listArchive(archive, [&](const Entry& entry) {
      std::string line = entry.path.generic_string();
      switch (entry.kind) {
      case EntryKind::Directory:
        line += "/";
        break;
      case EntryKind::File:
        // The offset counts from the start of the archive file, so "links" lists "a = hi" from the
        // two data bytes after the header.
        line += " = " + bytes.substr(entry.offset, entry.size);
        break;
      case EntryKind::UnpackedFile:
        // Made relative to the archive's directory so that expected lines do not depend on the
        // temporary path.
        line += " <- " + entry.source.lexically_relative(archive.parent_path())
                             .generic_string();
        break;
      }
      listing.lines.push_back(line);
    });
  } catch (const Error& failure) {
    listing.failure = failure.what();
  }
  return listing;
}

// The paths of a listing as a tree read from disk names them.
std::vector<std::string> pathsOf(const Listing& listing) {
  std::vector<std::string> paths;
  for (const std::string& line : listing.lines) {
    paths.push_back(line.substr(0, line.find(' ')));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> pathsOf(const test::Tree& tree) {
  std::vector<std::string> paths;
  for (const auto& [path, content] : tree) {
    paths.push_back(path);
  }
  return paths;
}

// Listing must report entries in extraction's order, stop where extraction stops with the same
// message, and write nothing to disk.
TEST(LibraryTest, ListingNamesWhatExtractionWritesInItsOrder) {
  struct Case {
    Fixture fixture;
    std::vector<std::string> lines;
    std::string failure = {};
  } cases[] = {
      // Links to links and to directories are written where they stand,
      // and unpacked files are looked up under the path being written.
      {named("links"),
       {"a = hi", "b = hi", "d/", "d/f = hi", "d/u <- a.asar.unpacked/d/u",
        "e/", "e/f = hi", "e/u <- a.asar.unpacked/e/u"}},
      {named("bad name after two entries"),
       {"a = x", "b/", "b/c = y"},
       "Unsafe or unsupported ASAR entry name"},
      {named("frame"), {}, "Invalid ASAR header size"},
      {named("outside the archive"),
       {"a = x"},
       "ASAR file data is outside the archive"},
      {named("circular link"), {"f = "}, "Circular ASAR link"},
      // No unpacked source is looked up.
      {named("missing unpacked source"), {"a = ", "u <- a.asar.unpacked/u"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture.what);
    TempDir dir;
    lay(dir, c.fixture);
    Listing listing = listOf(dir.path() / "a.asar");
    EXPECT_EQ(listing.lines, c.lines);
    EXPECT_EQ(listing.failure, c.failure);
    // Listing alone must not create the output directory.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
    // Where extraction ends the same way, it wrote exactly these paths.
    if (extractWithLibrary(dir.path() / "a.asar", dir.path() / "out") ==
            c.failure &&
        std::filesystem::exists(dir.path() / "out")) {
      // Skipped where the messages differ, as with "missing unpacked source", which lists without
      // failure but has no source file for extraction to copy.
      EXPECT_EQ(pathsOf(listing), pathsOf(test::readTree(dir.path() / "out")));
    }
  }
}

// The sample archive in the source tree must extract the same way through the library and the
// command, and its listing must name exactly the written paths.
TEST(LibraryTest, TheSampleExtractsAsTheCommandExtractsIt) {
  TempDir dir;
  const std::filesystem::path samples =
      std::filesystem::path(QUARROW_SOURCE_DIR) / "samples";
  EXPECT_EQ(extractWithLibrary(samples / "app.asar", dir.path() / "lib"), "");
  test::ProcessResult command =
      test::runQuarrow({samples / "app.asar", dir.path() / "command"});
  EXPECT_EQ(command.out, test::kSuccess);
  EXPECT_EQ(test::readTree(dir.path() / "lib"),
            test::readTree(dir.path() / "command"));
  Listing listing = listOf(samples / "app.asar");
  EXPECT_EQ(listing.failure, "");
  EXPECT_EQ(pathsOf(listing), pathsOf(test::readTree(dir.path() / "lib")));
}

// The visitor throws on the first entry, so visited staying 1 shows listing stops at once and
// hands the exception on unchanged.
TEST(LibraryTest, AnExceptionOfTheVisitorPassesThrough) {
  TempDir dir;
  test::writeFile(
      dir.path() / "a.asar",
      makeArchive(R"({"files":{"d":{"files":{}},"e":{"files":{}}}})"));
  struct Stop {
    int visited;
  };
  int visited = 0;
  try {
    listArchive(dir.path() / "a.asar", [&](const Entry&) {
      ++visited;
      throw Stop{visited};
    });
    FAIL() << "no exception";
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.visited, 1);
  }
  // One derived from the standard base stays what it was too.
  EXPECT_THROW(listArchive(dir.path() / "a.asar",
                           [](const Entry&) { throw std::out_of_range("x"); }),
               std::out_of_range);
}

// A regular file where the output directory should go gives a FileSystem error carrying the
// system's "already exists" code and a message that starts with the failing call's name.
TEST(LibraryTest, ErrorsTellTheirKindAndTheSystemsCode) {
  TempDir dir;
  test::writeFile(dir.path() / "a.asar", makeArchive(R"({"files":{}})"));
  test::writeFile(dir.path() / "file", "in the way");
  try {
    extractArchive(dir.path() / "a.asar", dir.path() / "file");
    FAIL() << "no exception";
  } catch (const Error& failure) {
    EXPECT_EQ(failure.kind(), ErrorKind::FileSystem);
#ifdef _WIN32
    EXPECT_EQ(failure.code(), std::error_code(183, std::system_category()));
#else
    EXPECT_EQ(failure.code(), std::error_code(EEXIST, std::system_category()));
#endif
    // rfind from position 0 returns 0 only when the message starts with the prefix.
    EXPECT_EQ(std::string(failure.what()).rfind("create_directories: ", 0), 0u);
  }
  try {
    extractArchive(dir.path() / "missing.asar", dir.path() / "out");
    FAIL() << "no exception";
  } catch (const Error& failure) {
    // A missing archive is reported as an Archive error with no system code.
    EXPECT_EQ(failure.kind(), ErrorKind::Archive);
    EXPECT_FALSE(failure.code());
    EXPECT_STREQ(failure.what(), "Cannot open ASAR archive");
  }
}

// readHeader checks only the frame and the UTF-8 of the stored text: malformed JSON and a leading
// byte-order mark come back as stored, while a bad encoding, a truncated file or a wrong prefix
// size fail.
TEST(LibraryTest, ReadHeaderGivesTheStoredTextAfterTheFrameChecks) {
  TempDir dir;
  test::ArchiveBytes wrongPrefix;
  wrongPrefix.header = R"({"files":{}})";
  wrongPrefix.prefixSize = 5;
  struct Case {
    std::string archive;
    std::string result;
  } cases[] = {
      {makeArchive(R"({"files":{}})", "data"), R"({"files":{}})"},
      // The JSON is not parsed.
      {makeArchive("{\"files\"", ""), "{\"files\""},
      {makeArchive("\xEF\xBB\xBF{}"), "\xEF\xBB\xBF{}"},
      {makeArchive("{\xC0\x80}"), "failure: ASAR header is not valid UTF-8"},
      {"\x04\x00\x00", "failure: Unexpected end of ASAR archive"},
      {wrongPrefix.build(), "failure: Invalid ASAR header size"},
  };
  for (const Case& c : cases) {
    // The expected result doubles as the label, since the cases carry no names.
    SCOPED_TRACE(c.result);
    // Each case overwrites the same file in one directory.
    test::writeFile(dir.path() / "a.asar", c.archive);
    std::string result;
    try {
      result = readHeader(dir.path() / "a.asar");
    } catch (const Error& failure) {
      result = std::string("failure: ") + failure.what();
    }
    EXPECT_EQ(result, c.result);
  }
}

TEST(LibraryTest, VersionIsTheProjectVersion) {
  // The library reports the version the build defines as QUARROW_VERSION.
  EXPECT_EQ(version(), QUARROW_VERSION);
}

}  // namespace
}  // namespace quarrow
