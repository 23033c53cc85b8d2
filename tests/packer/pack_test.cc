// Packing through the library: the bytes it writes, what readers make of
// them, what it refuses, and what a failure leaves behind.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packer/packer.h"
#include "quarrow/quarrow.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::Tree;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Builds the path from a u8string so the bytes are read as UTF-8 rather than in the platform's
// narrow encoding, which keeps names such as the accented and emoji entries intact where that
// encoding is not UTF-8.
fs::path utf8Path(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// generic_u8string gives '/' separators and UTF-8 bytes, so results compare equal to Tree keys on
// every platform.
std::string utf8Text(const fs::path& path) {
  std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// Writes each "path" of `tree` as a file and each "path/" as a directory.
void lay(const fs::path& root, const Tree& tree) {
  fs::create_directories(root);
  for (const auto& [path, content] : tree) {
    fs::path at = root / utf8Path(path);
    // A trailing slash marks a directory; files get their parent directories created first.
    if (path.ends_with('/')) {
      fs::create_directories(at);
    } else {
      fs::create_directories(at.parent_path());
      test::writeFile(at, content);
    }
  }
}

// `tree` with each directory that its paths pass through.
Tree withDirectories(Tree tree) {
  Tree all = tree;
  for (const auto& [path, content] : tree) {
    // Walks each '/' that has something after it: "a/b/c" adds "a/" and "a/b/", while "a/b/" adds
    // only "a/" because its last slash ends the string and the key itself is already present.
    for (std::size_t slash = path.find('/');
         slash != std::string::npos && slash + 1 < path.size();
         slash = path.find('/', slash + 1)) {
      all[path.substr(0, slash + 1)] = "";
    }
  }
  return all;
}

// Compares trees naming the paths that differ, never the contents: some
// files are megabytes long.
void expectTree(const Tree& actual, const Tree& expected) {
  for (const auto& [path, content] : expected) {
    auto found = actual.find(path);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing: " << path;
    } else if (found->second != content) {
      ADD_FAILURE() << "differs: " << path << " (" << found->second.size()
                    << " bytes, " << content.size() << " expected)";
    }
  }
  // Second pass: paths read back that the expected tree lacks.
  for (const auto& [path, content] : actual) {
    if (!expected.contains(path)) {
      ADD_FAILURE() << "unexpected: " << path;
    }
  }
}

std::vector<std::string> listed(const fs::path& archive) {
  std::vector<std::string> paths;
  listArchive(archive, [&](const Entry& entry) {
    // Directories get a trailing slash so the list reads like Tree keys; the order is the order
    // listArchive reports.
    paths.push_back(utf8Text(entry.path) +
                    (entry.kind == EntryKind::Directory ? "/" : ""));
  });
  return paths;
}

// The names of what lies in `directory`, sorted.
std::vector<std::string> namesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(directory)) {
    names.push_back(utf8Text(item.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

PackOptions excluding(const std::string& glob) {
  PackOptions options;
  options.exclude = {glob};
  return options;
}

PackOptions unpacking(const std::string& glob) {
  PackOptions options;
  options.unpack = {glob};
  return options;
}

// Returns an empty string on success so a case's expected message compares directly; only Error is
// caught, so any other exception still fails the test.
std::string packFailure(const fs::path& source, const fs::path& archive,
                        const PackOptions& options = {}) {
  try {
    packArchive(source, archive, options);
    return "";
  } catch (const Error& failure) {
    return failure.what();
  }
}

TEST(PackFrame, SmallTreeBytesExactly) {
  TempDir dir;
  lay(dir.path() / "src", {{"a.txt", "hi"}, {"d/", ""}, {"e/b", ""}});
  PackSummary summary = packArchive(dir.path() / "src", dir.path() / "a.asar");

  // Keys appear sorted, directories hold a files object, and offsets are decimal strings counted
  // within the data area: a.txt at 0 with its 2 bytes, e/b at 2 with none.
  const std::string text =
      R"({"files":{"a.txt":{"size":2,"offset":"0","integrity":{"algorithm":)"
      R"("SHA256","hash":"8f434346648f6b96df89dda901c5176b10a6d83961dd3c1ac8)"
      R"(8b59b2dc327aa4","blockSize":4194304,"blocks":["8f434346648f6b96df89)"
      R"(dda901c5176b10a6d83961dd3c1ac88b59b2dc327aa4"]}},"d":{"files":{}},")"
      R"(e":{"files":{"b":{"size":0,"offset":"2","integrity":{"algorithm":"S)"
      R"(HA256","hash":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca49)"
      R"(5991b7852b855","blockSize":4194304,"blocks":["e3b0c44298fc1c149afbf)"
      R"(4c8996fb92427ae41e4649b934ca495991b7852b855"]}}}}}})";
  // The 518 bytes pad by two to 520; adding four gives 524 and four more gives 528, the
  // little-endian words after the leading 4 in expected.
  ASSERT_EQ(text.size(), 518U);
  // Prefix 4 and A = 528; B = 524 and L = 518; the text; two zero bytes to
  // the next multiple of 4; the data area.
  const std::string expected = std::string("\x04\0\0\0\x10\x02\0\0", 8) +
                               std::string("\x0c\x02\0\0\x06\x02\0\0", 8) +
                               text + std::string(2, '\0') + "hi";
  EXPECT_EQ(test::readFile(dir.path() / "a.asar"), expected);
  EXPECT_EQ(summary.headerSha256,
            "0b04661a3903ce80b6aa7da383bc714a9641bc88d891e0c189840ad4d123c867");
  // d and e count as directories; bytes counts only file contents, the two of "hi".
  EXPECT_EQ(summary.directories, 2U);
  EXPECT_EQ(summary.files, 2U);
  EXPECT_EQ(summary.bytes, 2U);
  // No file is unpacked, so no unpacked-files directory is made, and namesIn shows no temporary
  // left beside the archive.
  EXPECT_FALSE(fs::exists(dir.path() / "a.asar.unpacked"));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.asar", "src"}));
}

TEST(PackFrame, EmptySourcePacksToAnEmptyTable) {
  TempDir dir;
  fs::create_directories(dir.path() / "src");
  packArchive(dir.path() / "src", dir.path() / "a.asar");
  // These 12 bytes need no padding, so the words after the leading 4 are 20, 16 and 12: the text
  // length, plus four, plus four again.
  const std::string text = R"({"files":{}})";
  EXPECT_EQ(test::readFile(dir.path() / "a.asar"),
            std::string("\x04\0\0\0\x14\0\0\0\x10\0\0\0\x0c\0\0\0", 16) + text);
}

// Names of every kind that Windows allows too, and sizes around the block
// size of the integrity records.
Tree portableTree() {
  return {
      {"empty dir/", ""},
      {"empty", ""},
      {"one", "1"},
      {"nested/deeper/block", std::string(4 * kMiB, 'b')},
      {"nested/deeper/block plus one", std::string(4 * kMiB + 1, 'c')},
      {"nested/\xc3\xa9t\xc3\xa9", "summer"},
      {"nested/\xf0\x9f\x98\x80 smile", "outside the BMP"},
      {"native/addon.node", "native code"},
      {"bin/tool", "a tool"},
      {"bin/sub/helper", "a helper"},
  };
}

TEST(PackRoundTrip, ExtractsVerifiesAndListsTheTree) {
  TempDir dir;
  const Tree tree = portableTree();
  lay(dir.path() / "src", tree);
  PackOptions options;
  options.unpack = {"*.node"};
  options.unpackDirs = {"bin"};
  PackSummary summary =
      packArchive(dir.path() / "src", dir.path() / "a.asar", options);
  // portableTree holds nine files; addon.node is unpacked by its glob, and tool and helper because
  // they lie under bin; the six directories are empty dir, nested, nested/deeper, native, bin and
  // bin/sub.
  EXPECT_EQ(summary.files, 9U);
  EXPECT_EQ(summary.unpacked, 3U);
  EXPECT_EQ(summary.directories, 6U);

  extractArchive(dir.path() / "a.asar", dir.path() / "out");
  // readTree reports each directory as a key ending in '/', so the expected tree needs them added.
  expectTree(test::readTree(dir.path() / "out"), withDirectories(tree));
  EXPECT_EQ(test::readTree(dir.path() / "a.asar.unpacked"),
            (Tree{{"bin/", ""},
                  {"bin/sub/", ""},
                  {"bin/sub/helper", "a helper"},
                  {"bin/tool", "a tool"},
                  {"native/", ""},
                  {"native/addon.node", "native code"}}));
  int verified = 0;
  verifyArchive(dir.path() / "a.asar", [&](const IntegrityReport& report) {
    EXPECT_EQ(report.status, IntegrityStatus::Verified)
        << report.path << ": " << report.detail;
    ++verified;
  });
  // One Verified report for each of the nine files, the three unpacked ones included.
  EXPECT_EQ(verified, 9);
  // Depth first, each directory before its contents and names in byte order, so "empty" precedes
  // "empty dir/" and "nested/deeper/" precedes the names starting with a byte above 0x7f.
  EXPECT_EQ(listed(dir.path() / "a.asar"),
            (std::vector<std::string>{
                "bin/", "bin/sub/", "bin/sub/helper", "bin/tool", "empty",
                "empty dir/", "native/", "native/addon.node", "nested/",
                "nested/deeper/", "nested/deeper/block",
                "nested/deeper/block plus one", "nested/\xc3\xa9t\xc3\xa9",
                "nested/\xf0\x9f\x98\x80 smile", "one"}));
}

TEST(PackRoundTrip, RepackingReplacesArchiveAndUnpackedFiles) {
  TempDir dir;
  lay(dir.path() / "v1", {{"a.node", "old"}, {"gone.node", "x"}});
  lay(dir.path() / "v2", {{"b", "new"}});
  PackOptions options;
  options.unpack = {"*.node"};
  packArchive(dir.path() / "v1", dir.path() / "a.asar", options);
  // The first pack did create the unpacked copy, so its later absence comes from the repack.
  ASSERT_TRUE(fs::exists(dir.path() / "a.asar.unpacked" / "gone.node"));
  packArchive(dir.path() / "v2", dir.path() / "a.asar", options);
  // No unpacked file now: the directory goes.
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"a.asar", "v1", "v2"}));
  extractArchive(dir.path() / "a.asar", dir.path() / "out");
  // Only v2's file remains; a.node and gone.node from v1 are not carried over.
  EXPECT_EQ(test::readTree(dir.path() / "out"), (Tree{{"b", "new"}}));
}

TEST(PackRoundTrip, ArchiveInsideTheSourceIsLeftOut) {
  TempDir dir;
  lay(dir.path(), {{"a", "x"}, {"app.node", "n"}});
  PackOptions options;
  options.unpack = {"*.node"};
  packArchive(dir.path(), dir.path() / "app.asar", options);
  // The second pack sees the first one's archive and unpacked files, and
  // a temporary that an interrupted run left.
  test::writeFile(dir.path() / "app.asar.quarrow-pack-archive", "stale");
  const std::string first = test::readFile(dir.path() / "app.asar");
  packArchive(dir.path(), dir.path() / "app.asar", options);
  // Same bytes as the first pack: neither the archive, its unpacked-files directory nor the stale
  // temporary was packed. The listing also shows the temporary removed and app.node still in
  // place.
  EXPECT_EQ(test::readFile(dir.path() / "app.asar"), first);
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"a", "app.asar", "app.asar.unpacked",
                                      "app.node"}));
}

TEST(PackReproducible, SameTreeInAnotherOrderAndAtOtherTimesGivesSameBytes) {
  TempDir dir;
  Tree tree = portableTree();
  lay(dir.path() / "one", tree);
  // The same tree, created back to front, with other times.
  fs::create_directories(dir.path() / "two");
  // Each entry is laid on its own in reverse key order, so files and directories are created in
  // the opposite order to those in one.
  for (auto item = tree.rbegin(); item != tree.rend(); ++item) {
    lay(dir.path() / "two", {*item});
  }
  for (const auto& item :
       fs::recursive_directory_iterator(dir.path() / "two")) {
    if (!item.is_regular_file()) {
      continue;  // Wine refuses to set a directory's time
    }
    // A fixed time decades past the file clock's epoch, unlike the creation times the first tree
    // keeps.
    fs::last_write_time(
        item.path(), fs::file_time_type() + std::chrono::hours(24 * 365 * 30));
  }
  PackOptions options;
  options.unpack = {"*.node"};
  PackSummary one =
      packArchive(dir.path() / "one", dir.path() / "one.asar", options);
  PackSummary two =
      packArchive(dir.path() / "two", dir.path() / "two.asar", options);
  // Both the header hash and every byte must match, so neither creation order nor modification
  // times reach the archive.
  EXPECT_EQ(one.headerSha256, two.headerSha256);
  EXPECT_EQ(test::readFile(dir.path() / "one.asar"),
            test::readFile(dir.path() / "two.asar"));
}

TEST(PackOrdering, NamedFilesComeFirstInTheirOrder) {
  TempDir dir;
  lay(dir.path() / "src", {{"a", "AA"},
                           {"b/c", "CCC"},
                           {"d", "D"},
                           {"u.node", "U"},
                           {"x", "XXXX"}});
  PackOptions options;
  options.unpack = {"*.node"};
  // "/b/c" still places b/c despite its leading slash.
  options.ordering = {"x", "/b/c", "x", "b", "u.node", "missing"};
  PackSummary summary =
      packArchive(dir.path() / "src", dir.path() / "a.asar", options);
  // A repeat, a directory, an unpacked file and nothing at all.
  EXPECT_EQ(summary.orderingUnmatched, 4U);
  std::map<std::string, std::uint64_t> offsets;
  std::uint64_t base = 0;
  listArchive(dir.path() / "a.asar", [&](const Entry& entry) {
    if (entry.kind == EntryKind::File) {
      offsets[utf8Text(entry.path)] = entry.offset;
      // base keeps x's offset; other files leave it unchanged.
      base = entry.path == "x" ? entry.offset : base;
    }
  });
  // Named files come first in the given order, then the rest by name: x takes 4 bytes, so b/c
  // starts at base + 4, a at base + 7 after CCC, and d at base + 9 after AA.
  EXPECT_EQ(
      offsets,
      (std::map<std::string, std::uint64_t>{
          {"x", base}, {"b/c", base + 4}, {"a", base + 7}, {"d", base + 9}}));
  const std::string archive = test::readFile(dir.path() / "a.asar");
  // u.node is unpacked and holds no bytes here, so the data area ends with exactly these ten.
  EXPECT_EQ(archive.substr(base), "XXXXCCCAAD");
}

TEST(PackRefusal, RefusesBeforeWritingAnything) {
  TempDir dir;
  lay(dir.path() / "src", {{"a", "x"}});
  test::writeFile(dir.path() / "file", "not a directory");
  // An existing unpacked-files directory is both a source to refuse and something a refused pack
  // must leave in place.
  fs::create_directories(dir.path() / "a.asar.unpacked" / "inner");
  const std::string src = (dir.path() / "src").string();
  struct Case {
    const char* what;
    fs::path source;
    PackOptions options;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"source is a file",
       dir.path() / "file",
       {},
       (dir.path() / "file").string() + ": the source is not a directory"},
      {"source is the unpacked-files directory",
       dir.path() / "a.asar.unpacked",
       {},
       (dir.path() / "a.asar.unpacked").string() +
           ": the source is or lies inside the archive's unpacked-files "
           "directory, which packing replaces"},
      {"source lies inside it",
       dir.path() / "a.asar.unpacked" / "inner",
       {},
       (dir.path() / "a.asar.unpacked" / "inner").string() +
           ": the source is or lies inside the archive's unpacked-files "
           "directory, which packing replaces"},
      {"bad glob", dir.path() / "src", excluding("[ab"),
       "--exclude \"[ab\": unterminated ["},
      {"bad unpack glob", dir.path() / "src", unpacking("x\\"),
       "--unpack \"x\\\": trailing backslash"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    EXPECT_EQ(packFailure(item.source, dir.path() / "a.asar", item.options),
              item.message);
    // After every refusal the directory is unchanged: no archive, temporary or new unpacked files.
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"a.asar.unpacked", "file", "src"}));
  }
}

TEST(PackRefusal, NestingBeyondTheReadersDepthLimit) {
  TempDir dir;
  // A file at level k is read at JSON depth 2k + 3, which must stay within
  // 1024: 510 levels are fine, 511 are not.
  std::string deep;
  // 509 directories, so deep + "f" puts the file at level 510, the deepest allowed, and the second
  // tree's extra "d/" pushes it to 511.
  for (int level = 1; level < 510; ++level) {
    deep += "d/";
  }
  lay(dir.path() / "ok", {{deep + "f", "x"}});
  packArchive(dir.path() / "ok", dir.path() / "ok.asar");
  // The file is the only entry below the chain of directories and comes last in the depth-first
  // listing.
  EXPECT_EQ(listed(dir.path() / "ok.asar").back(), deep + "f");

  lay(dir.path() / "deep", {{deep + "d/f", "x"}});
  // The message names the offending file with native separators.
  EXPECT_EQ(packFailure(dir.path() / "deep", dir.path() / "deep.asar"),
            (dir.path() / "deep" / fs::path(deep) / "d" / "f")
                    .make_preferred()
                    .string() +
                ": nested deeper than readers accept");
  // Refusal comes before any archive is written.
  EXPECT_FALSE(fs::exists(dir.path() / "deep.asar"));
}

TEST(PackFailure, FailedRenameLeavesOldArchiveDirectoryAndNoTemporary) {
  TempDir dir;
  lay(dir.path() / "src", {{"a.node", "new"}});
  // Nothing can be renamed over a directory that holds something: the last
  // step fails, and the steps before it are undone.
  lay(dir.path() / "a.asar", {{"keep", "old archive"}});
  lay(dir.path() / "a.asar.unpacked", {{"old", "old unpacked"}});
  PackOptions options;
  options.unpack = {"*.node"};
  try {
    packArchive(dir.path() / "src", dir.path() / "a.asar", options);
    ADD_FAILURE() << "renamed over a directory";
  } catch (const Error& failure) {
    EXPECT_EQ(failure.kind(), ErrorKind::FileSystem);
    EXPECT_TRUE(std::string(failure.what()).starts_with("rename: "));
  }
  EXPECT_EQ(test::readTree(dir.path() / "a.asar"),
            (Tree{{"keep", "old archive"}}));
  // The old unpacked files are back in place, so the new a.node from src was not left there.
  EXPECT_EQ(test::readTree(dir.path() / "a.asar.unpacked"),
            (Tree{{"old", "old unpacked"}}));
  // No temporary or set-aside copies remain beside the archive.
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"a.asar", "a.asar.unpacked", "src"}));
}

}  // namespace
}  // namespace quarrow
