// Packing what only POSIX file systems hold: symbolic links, names with any
// bytes, special files, execute bits, umasks and file-size limits.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quarrow/quarrow.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::Tree;

// Joins the narrow string as it stands, so on POSIX the bytes become the name unchanged, control
// bytes and invalid UTF-8 included.
void lay(const fs::path& root, const Tree& tree) {
  fs::create_directories(root);
  for (const auto& [path, content] : tree) {
    fs::path at = root / path;
    if (path.ends_with('/')) {
      fs::create_directories(at);
    } else {
      fs::create_directories(at.parent_path());
      test::writeFile(at, content);
    }
  }
}

std::vector<std::string> namesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(directory)) {
    // string() returns the raw bytes of the name.
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string packFailure(const fs::path& source, const fs::path& archive,
                        const PackOptions& options = {}) {
  try {
    packArchive(source, archive, options);
    return "";
  } catch (const Error& failure) {
    return failure.what();
  }
}

TEST(PackPosixRoundTrip, LinksBecomeCopiesAndUnpackedCopiesFollowThem) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  lay(src, {{"lib/a.js", "A"},
            {"lib/native/x.node", "X"},
            {"ctl\x01name", "control"},
            {"run.sh", "#!/bin/sh\n"}});
  // Only the owner execute bit is added; the archive marks the file executable.
  fs::permissions(src / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
  fs::create_symlink("a.js", src / "lib" / "to-file");
  fs::create_symlink("lib/", src / "to-dir");
  fs::create_symlink("lib/to-file", src / "to-link");
  fs::create_symlink("native/x.node", src / "lib" / "to-unpacked");
  // An absolute link into the source is accepted like the relative ones.
  fs::create_symlink(src / "lib" / "a.js", src / "absolute");
  PackOptions options;
  options.unpack = {"*.node"};
  PackSummary summary = packArchive(src, dir.path() / "a.asar", options);
  // The five links made above; x.node is the one unpacked file.
  EXPECT_EQ(summary.links, 5U);
  EXPECT_EQ(summary.unpacked, 1U);

  extractArchive(dir.path() / "a.asar", dir.path() / "out");
  // The unpacked file appears wherever extraction writes it: under its own
  // path, the link to it, and both again below the linked directory.
  const Tree lib = {{"a.js", "A"},
                    {"native/", ""},
                    {"native/x.node", "X"},
                    {"to-file", "A"},
                    {"to-unpacked", "X"}};
  Tree expected = {{"absolute", "A"},
                   {"ctl\x01name", "control"},
                   {"run.sh", "#!/bin/sh\n"},
                   {"to-link", "A"}};
  // Everything under lib appears again under to-dir, since the directory link extracts as a copy.
  for (const auto& [path, content] : lib) {
    expected["lib/" + path] = content;
    expected["to-dir/" + path] = content;
  }
  expected["lib/"] = "";
  expected["to-dir/"] = "";
  EXPECT_EQ(test::readTree(dir.path() / "out"), expected);
  // The unpacked-files directory holds x.node at every path that reaches it, through the file link
  // and through the directory link.
  EXPECT_EQ(test::readTree(dir.path() / "a.asar.unpacked"),
            (Tree{{"lib/", ""},
                  {"lib/native/", ""},
                  {"lib/native/x.node", "X"},
                  {"lib/to-unpacked", "X"},
                  {"to-dir/", ""},
                  {"to-dir/native/", ""},
                  {"to-dir/native/x.node", "X"},
                  {"to-dir/to-unpacked", "X"}}));
  verifyArchive(dir.path() / "a.asar", [](const IntegrityReport& report) {
    EXPECT_EQ(report.status, IntegrityStatus::Verified) << report.path;
  });
  const std::string archive = test::readFile(dir.path() / "a.asar");
  // Links are stored with targets relative to the source root, without the trailing slash given to
  // lib/, and a link to a link keeps pointing at the link.
  EXPECT_NE(archive.find(R"("to-dir":{"link":"lib"})"), std::string::npos);
  EXPECT_NE(archive.find(R"("to-link":{"link":"lib/to-file"})"),
            std::string::npos);
  // The control byte is escaped in the header; run.sh is 10 bytes and records its execute bit
  // before the offset.
  EXPECT_NE(archive.find(R"("ctl\u0001name":)"), std::string::npos);
  EXPECT_NE(archive.find(R"("run.sh":{"size":10,"executable":true,"offset")"),
            std::string::npos);
}

TEST(PackPosixReproducible, UmaskAndPermissionsBeyondExecuteChangeNothing) {
  TempDir dir;
  std::vector<std::string> archives;
  for (mode_t mask : {mode_t{022}, mode_t{077}}) {
    // umask returns the previous mask, which is restored right after laying so packing and later
    // tests run with it; 022 and 077 differ only in group and other bits.
    mode_t old = umask(mask);
    fs::path src = dir.path() / std::to_string(mask);
    lay(src, {{"d/f", "content"}, {"g", ""}});
    umask(old);
    fs::path archive = dir.path() / (std::to_string(mask) + ".asar");
    packArchive(src, archive);
    archives.push_back(test::readFile(archive));
  }
  // The directories are named 18 and 63, the decimal forms of the masks, yet the archives are
  // equal, since those names lie outside the packed sources.
  EXPECT_EQ(archives[0], archives[1]);
}

TEST(PackPosixRefusal, EachRefusalNamesThePathAndWritesNothing) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  // Messages name paths under the source with '/' as written here.
  const std::string at = src.string() + "/";
  const std::string forbidden =
      ": the name holds one of / \\ : < > \" | ? *, which readers refuse; "
      "leave it out with --exclude";
  struct Case {
    const char* what;
    std::function<void()> lay;
    std::string message;
  };
  // Each case adds one offending item to a fresh source holding f and the excluded skip.tmp; a
  // link through f fails because f is a file, and a link to skip.tmp fails because exclusion drops
  // it.
  const std::vector<Case> cases = {
      {"colon", [&] { test::writeFile(src / "a:b", ""); },
       at + "a:b" + forbidden},
      {"backslash", [&] { fs::create_directories(src / "d" / "x\\y"); },
       at + "d/x\\y" + forbidden},
      {"asterisk in a link's name",
       [&] { fs::create_symlink("f", src / "l*"); }, at + "l*" + forbidden},
      {"not UTF-8", [&] { test::writeFile(src / "bad\xff", ""); },
       at + "bad\\udcff: the name is not valid UTF-8"},
      {"FIFO", [&] { mkfifo((src / "pipe").c_str(), 0600); },
       at + "pipe: a special file (FIFO, socket or device) cannot be packed; "
            "leave it out with --exclude"},
      {"link outside", [&] { fs::create_symlink("/", src / "out"); },
       at + "out: the link leads outside the source, to /; leave it out with "
            "--exclude"},
      {"link to nothing", [&] { fs::create_symlink("none", src / "l"); },
       at + "l: the link's target does not exist"},
      {"link through a file", [&] { fs::create_symlink("f/x", src / "l"); },
       at + "l: the link's target does not exist"},
      {"link to the root", [&] { fs::create_symlink(".", src / "l"); },
       at + "l: the link leads to the source itself"},
      {"link to an excluded file",
       [&] { fs::create_symlink("skip.tmp", src / "l"); },
       at + "l: the link's target is left out of the archive"},
      {"link to its own directory",
       [&] {
         fs::create_directories(src / "d");
         // Resolves to d itself, so extraction would recurse into it without end.
         fs::create_symlink("../d", src / "d" / "self");
       },
       at + "d/self: the links form a loop: extraction would fail with "
            "\"Circular ASAR link\""},
      {"two directories linking each other",
       [&] {
         fs::create_directories(src / "p");
         fs::create_directories(src / "q");
         fs::create_symlink("../q", src / "p" / "toq");
         // Neither link alone loops, but each leads back into the other's directory.
         fs::create_symlink("../p", src / "q" / "top");
       },
       at + "q/top: the links form a loop: extraction would fail with "
            "\"Circular ASAR link\""},
      {"ring of links",
       [&] {
         fs::create_symlink("r2", src / "r1");
         // Two links pointing at each other never reach a target.
         fs::create_symlink("r1", src / "r2");
       },
       at + "r1: the links form a loop: extraction would fail with "
            "\"Circular ASAR link\""},
  };
  PackOptions options;
  options.exclude = {"*.tmp"};
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    // The source is rebuilt before each case so earlier offending items are gone.
    fs::remove_all(src);
    lay(src, {{"f", "x"}, {"skip.tmp", "y"}});
    item.lay();
    EXPECT_EQ(packFailure(src, dir.path() / "a.asar", options), item.message);
    // Nothing is created beside the source, not even the unpacked-files directory.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"src"});
  }
}

TEST(PackPosixRefusal, ExcludedNamesAreNeverJudged) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  lay(src, {{"keep", "k"}, {"a:b", ""}, {".git/config", ""}});
  mkfifo((src / "pipe").c_str(), 0600);
  fs::create_symlink("/", src / "outside");
  PackOptions options;
  // The colon name, the FIFO and the outside link would each be refused, but exclusion drops them
  // before they are judged.
  options.exclude = {"a:b", "pipe", "outside"};
  options.excludeHidden = true;
  PackSummary summary = packArchive(src, dir.path() / "a.asar", options);
  EXPECT_EQ(summary.files, 1U);
  EXPECT_EQ(summary.links, 0U);
  // excludeHidden drops .git, the only directory, so keep is the sole entry packed.
  EXPECT_EQ(summary.directories, 0U);
}

// Under a file-size limit the new archive cannot be written: the old one and
// its unpacked files stay, and no temporary is left.
TEST(PackPosixFailure, WriteFailureLeavesTheOldArchiveAndNoTemporary) {
  TempDir dir;
  lay(dir.path() / "v1", {{"a.node", "old"}, {"b", "old data"}});
  lay(dir.path() / "v2",
      {{"a.node", "new"}, {"big", std::string(std::size_t{2} << 20, 'x')}});
  PackOptions options;
  options.unpack = {"*.node"};
  packArchive(dir.path() / "v1", dir.path() / "a.asar", options);
  const std::string archive = test::readFile(dir.path() / "a.asar");

  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
  // process.
  auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  // 1 MiB, half the size of big, so writing the new archive must fail.
  limited.rlim_cur = rlim_t{1} << 20;
  setrlimit(RLIMIT_FSIZE, &limited);
  std::string failure =
      packFailure(dir.path() / "v2", dir.path() / "a.asar", options);
  // Restored at once, so the rest of the test and later tests write without the limit.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);

  EXPECT_TRUE(failure.starts_with("write: ")) << failure;
  // The old archive is byte-for-byte unchanged and its unpacked a.node still holds the old
  // content.
  EXPECT_EQ(test::readFile(dir.path() / "a.asar"), archive);
  EXPECT_EQ(test::readTree(dir.path() / "a.asar.unpacked"),
            (Tree{{"a.node", "old"}}));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{
                                     "a.asar", "a.asar.unpacked", "v1", "v2"}));
}

TEST(PackPosix, SourceReachedThroughALinkAndLinkAtTheArchiveReplaced) {
  TempDir dir;
  lay(dir.path() / "real", {{"f", "x"}, {"d/g", "y"}});
  // The source is reached through a link to real.
  fs::create_symlink("real", dir.path() / "via");
  fs::create_symlink("d/g", dir.path() / "real" / "l");
  test::writeFile(dir.path() / "other", "keep me");
  fs::create_symlink("other", dir.path() / "a.asar");
  // The link at a.asar is replaced by a regular file rather than written through, so other keeps
  // its content.
  packArchive(dir.path() / "via", dir.path() / "a.asar");
  EXPECT_FALSE(fs::is_symlink(dir.path() / "a.asar"));
  EXPECT_EQ(test::readFile(dir.path() / "other"), "keep me");
  extractArchive(dir.path() / "a.asar", dir.path() / "out");
  // Only real's contents appear, and the link l inside it extracts as a copy of d/g.
  EXPECT_EQ(test::readTree(dir.path() / "out"),
            (Tree{{"d/", ""}, {"d/g", "y"}, {"f", "x"}, {"l", "y"}}));
}

}  // namespace
}  // namespace quarrow
