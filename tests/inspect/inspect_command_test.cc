// quarrow-inspect in this process, with outputs that record what they get.

#include "inspect/inspect_command.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/sha256.h"
#include "quarrow/quarrow.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "text/utf.h"

namespace quarrow::inspect {
namespace {

using quarrow::test::makeArchive;
using quarrow::test::TempDir;

// Keeps what it is given; can play a reader that goes away after `limit`
// writes, or a write that fails.
class RecordingOutput : public platform::Output {
 public:
  // Text and byte writes go through one path, so they share one write counter and one limit, and
  // the recorded text does not show which kind of write made it.
  platform::WriteOutcome writeText(std::string_view shown) override {
    return writeBytes(shown);
  }
  platform::WriteOutcome writeBytes(std::string_view bytes) override {
    // The post-increment counts refused calls too. With limit 1, the first write is kept and every
    // later write returns outcomeAfterLimit without appending.
    if (writes_++ >= limit) {
      return outcomeAfterLimit;
    }
    text.append(bytes);
    return platform::WriteOutcome::Written;
  }
  // This string is what the command should put after "cannot write the output: " once a write
  // returns Failed.
  std::string failure() const override { return "disk full"; }

  std::string text;
  // The default is the largest size_t, so an output built with {} never reaches its limit in these
  // tests.
  std::size_t limit = static_cast<std::size_t>(-1);
  // Closed plays a reader that went away, and the run keeps its exit code. Failed plays a write
  // error, and the run ends with exit code 2.
  platform::WriteOutcome outcomeAfterLimit = platform::WriteOutcome::Closed;

 private:
  std::size_t writes_ = 0;
};

// One in-process run: the value runInspect returned, and everything written to each stream.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// out is taken by value, so a caller's limit and outcome are copied in, and the text written ends
// up in the returned Outcome, not in the caller's object.
Outcome inspect(std::vector<std::string> arguments, RecordingOutput out = {}) {
  // The program name becomes the first argument, and error lines are expected to begin with it
  // followed by ": ".
  arguments.insert(arguments.begin(), "quarrow-inspect");
  RecordingOutput err;
  int exitCode = runInspect(
      arguments,
      [](const std::string& argument) {
        // runInspect is given a converter from argument to path; here each argument becomes a path
        // as it stands.
        return std::filesystem::path(argument);
      },
      out, err);
  return {exitCode, out.text, err.text};
}

// An archive with a file, a directory with a link to the file, an unpacked
// file and names that need escapes.
std::string archiveIn(const TempDir& dir) {
  // Offsets count from the start of the data "xhi". f (offset 1, size 2) reads "hi". n is empty. u
  // has no data here: CatsOneFile reads it from a.asar.unpacked.
  test::writeFile(dir.path() / "a.asar", makeArchive(R"({"files":{
          "d":{"files":{"l":{"link":"f"}}},
          "f":{"size":2,"offset":"1"},
          "n\u0001\udc80":{"size":0,"offset":"0"},
          "u":{"unpacked":true}}})",
                                                     "xhi"));
  return (dir.path() / "a.asar").string();
}

TEST(InspectCommandTest, ListsPlainAndAsJsonLines) {
  TempDir dir;
  const std::string archive = archiveIn(dir);
  // The data area is the last 3 bytes: "xhi".
  const std::uintmax_t base =
      std::filesystem::file_size(dir.path() / "a.asar") - 3;
  // Listed offsets count from the start of the archive file, so f's offset 1 becomes base + 1, and
  // n's offset 0 becomes base.
  const std::string f = std::to_string(base + 1);
  const std::string n = std::to_string(base);
  Outcome plain = inspect({"list", archive});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, "d/\nd/l\nf\nn\\u0001\\udc80\nu\n");
  Outcome json = inspect({"list", "--json", archive});
  EXPECT_EQ(json.exitCode, 0);
  // In JSON the directory has no slash, and d/l is reported as a file with its target's size and
  // offset. The unpacked entry has neither size nor offset.
  EXPECT_EQ(
      json.out,
      "{\"path\": \"d\", \"kind\": \"directory\"}\n"
      "{\"path\": \"d/l\", \"kind\": \"file\", \"size\": 2, \"offset\": " +
          f +
          "}\n"
          "{\"path\": \"f\", \"kind\": \"file\", \"size\": 2, \"offset\": " +
          f +
          "}\n"
          "{\"path\": \"n\\u0001\\udc80\", \"kind\": \"file\", \"size\": 0, "
          "\"offset\": " +
          n +
          "}\n"
          "{\"path\": \"u\", \"kind\": \"unpacked\"}\n");
}

TEST(InspectCommandTest, CatsOneFile) {
  TempDir dir;
  const std::string archive = archiveIn(dir);
  std::filesystem::create_directories(dir.path() / "a.asar.unpacked");
  // The "\r\n" checks that an unpacked file's bytes come through unchanged.
  test::writeFile(dir.path() / "a.asar.unpacked" / "u", "unpacked\r\n");
  // The link d/l is followed to f, giving the two data bytes "hi".
  EXPECT_EQ(inspect({"cat", archive, "d/l"}).out, "hi");
  EXPECT_EQ(inspect({"cat", archive, "u"}).out, "unpacked\r\n");
  Outcome missing = inspect({"cat", archive, "nothing"});
  // A missing entry and a directory both fail with exit code 2, and nothing reaches stdout.
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "quarrow-inspect: ASAR entry does not exist\n");
  Outcome directory = inspect({"cat", archive, "d"});
  EXPECT_EQ(directory.exitCode, 2);
  EXPECT_EQ(directory.err, "quarrow-inspect: ASAR entry is a directory\n");
}

TEST(InspectCommandTest, VerifiesWithFindingsAsExitCodeOne) {
  TempDir dir;
  // The archive records give this hash. The zero-length "good" verifies against it, while "stale"
  // (size 1, the byte "x") differs, and "u" cannot be read because a.asar.unpacked is not made.
  const std::string empty =
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  test::writeFile(dir.path() / "a.asar", makeArchive(R"({"files":{
          "bad":{"size":0,"offset":"0","integrity":[]},
          "good":{"size":0,"offset":"0","integrity":
              {"algorithm":"SHA256","hash":")" + empty + R"("}},
          "none":{"size":0,"offset":"0"},
          "stale":{"size":1,"offset":"0","integrity":
              {"algorithm":"SHA256","hash":")" + empty + R"("}},
          "u":{"unpacked":true,"integrity":
              {"algorithm":"SHA256","hash":")" + empty + R"("}}}})",
                                                     "x"));
  const std::string archive = (dir.path() / "a.asar").string();
  Outcome plain = inspect({"verify", archive});
  // A difference, a bad record or an unreadable file makes exit code 1. An entry without a record
  // is no finding, as the exit code 0 for b.asar below shows.
  EXPECT_EQ(plain.exitCode, 1);
  // The unreadable line's detail depends on how the platform fails to open the missing file. So
  // the test cuts that line out of the output, from "unreadable u: " through its newline, and
  // splices it into the expected text.
  const std::string unpackedLine =
      plain.out.substr(plain.out.find("unreadable u: "),
                       plain.out.find('\n', plain.out.find("unreadable u: ")) -
                           plain.out.find("unreadable u: ") + 1);
  // Plain output lists only findings, in name order, then a summary that counts all five files.
  // good and none get no line of their own.
  EXPECT_EQ(plain.out,
            "bad record bad: integrity is not an object\n"
            "differs stale: hash differs\n" +
                unpackedLine +
                "5 files: 1 verified, 1 differ, 1 bad records, 1 unreadable, "
                "1 without a record\n");
  Outcome json = inspect({"verify", "--json", archive});
  EXPECT_EQ(json.exitCode, 1);
  // JSON gives every file a line with status and detail, including the verified and no-record
  // ones. The comparison stops before u's line, whose detail varies.
  EXPECT_EQ(
      json.out.substr(0, json.out.find("{\"path\": \"u\"")),
      "{\"path\": \"bad\", \"status\": \"bad record\", \"detail\": "
      "\"integrity is not an object\"}\n"
      "{\"path\": \"good\", \"status\": \"verified\", \"detail\": \"\"}\n"
      "{\"path\": \"none\", \"status\": \"no record\", \"detail\": \"\"}\n"
      "{\"path\": \"stale\", \"status\": \"differs\", \"detail\": \"hash "
      "differs\"}\n");
  // Nothing to find: 0.
  test::writeFile(dir.path() / "b.asar",
                  makeArchive(R"({"files":{"f":{"size":0,"offset":"0"}}})"));
  Outcome clean = inspect({"verify", (dir.path() / "b.asar").string()});
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_EQ(clean.out,
            "1 files: 0 verified, 0 differ, 0 bad records, 0 unreadable, 1 "
            "without a record\n");
}

TEST(InspectCommandTest, FailuresAreExitCodeTwo) {
  TempDir dir;
  const std::string archive = archiveIn(dir);
  test::writeFile(dir.path() / "broken.asar", "short");
  // errStart only has to occur somewhere in err, since usage errors bring more text. Every case
  // must give exit code 2 and an empty stdout.
  struct Case {
    std::vector<std::string> arguments;
    std::string errStart;
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"list"}, "ARCHIVE is required"},
      {{"list", archive, "extra"}, "was not expected: extra"},
      {{"cat", archive}, "PATH is required"},
      {{"frobnicate", archive}, "A subcommand is required"},
      {{"verify", "--jsn", archive}, "The following argument"},
      {{"list", (dir.path() / "broken.asar").string()},
       "quarrow-inspect: Unexpected end of ASAR archive\n"},
      // An absolute path is a path, not an option, on every platform.
      {{"verify", "/no/such/archive.asar"},
       "quarrow-inspect: Cannot open ASAR archive\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Outcome run = inspect(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.errStart), std::string::npos) << run.err;
  }
}

// Whether `text` is UTF-8 with no control character but the line feed: safe
// for a terminal, and valid in JSON Lines.
bool isSafeText(const std::string& text) {
  // Strict decoding rejects bytes that are not UTF-8. The scan then rejects each byte below 0x20
  // except '\n'. Bytes of multi-byte sequences are 0x80 or above, so they pass the scan.
  return decodeUtf8Strict(text).has_value() &&
         std::none_of(text.begin(), text.end(), [](char c) {
           return c != '\n' && static_cast<unsigned char>(c) < 0x20;
         });
}

TEST(InspectCommandTest, NamesInDetailsAndFailuresReachTheTerminalEscaped) {
  TempDir dir;
  // On POSIX the archive lies in a directory whose name would set a
  // terminal's title, and holds a byte that is no UTF-8. Windows names hold
  // no controls: there the entry's name is the hostile text.
  constexpr bool kPosix =
      std::is_same_v<std::filesystem::path::value_type, char>;
  const std::filesystem::path hostile =
      dir.path() / (kPosix ? "\x1B]0;owned\x07\xFF" : "plain");
  std::filesystem::create_directories(hostile);
  // The entry's name starts with U+009B, and the entry is unpacked with no .unpacked directory, so
  // verify reports it unreadable and cat fails. The hostile directory name in the archive path
  // must then reach the output only in escaped form.
  test::writeFile(
      hostile / "a.asar",
      makeArchive(R"({"files":{"\u009b31m":{"unpacked":true,"integrity":
              {"algorithm":"SHA256","hash":")" +
                  std::string(64, '0') + R"("}}}})"));
  const std::string archive = (hostile / "a.asar").string();
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string shown;
  } cases[] = {
      {{"verify", archive}, 1, "\\u001b]0;owned\\u0007"},
      {{"verify", "--json", archive}, 1, "\\u001b]0;owned\\u0007"},
      {{"cat", archive,
        "\xC2\x9B"
        "31m"},
       2,
       "\\u001b]0;owned\\u0007"},
      {{"list", archive}, 0, "\\u009b31m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Outcome run = inspect(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(isSafeText(run.out)) << run.out;
    EXPECT_TRUE(isSafeText(run.err)) << run.err;
    // On Windows the directory is "plain", so only list, which prints the entry's name, has
    // hostile text to look for.
    if (kPosix || c.arguments[0] == "list") {
      EXPECT_NE((run.out + run.err).find(c.shown), std::string::npos)
          << run.out << run.err;
    }
  }
}

TEST(InspectCommandTest, ShowsTheHeaderAsStoredOrItsDigest) {
  TempDir dir;
  // Not JSON at all: the header is data here, and its bytes are not judged
  // past UTF-8.
  const std::string text = "{\"files\": \x1B[31m\r\n\xC3\xA9";
  test::writeFile(dir.path() / "a.asar", makeArchive(text, "data"));
  // The header holds a 0xFF byte, which is not UTF-8, so the header command fails even though the
  // header is never parsed as JSON.
  test::writeFile(dir.path() / "b.asar", makeArchive("{\xFF}"));
  const std::string a = (dir.path() / "a.asar").string();
  Outcome stored = inspect({"header", a});
  EXPECT_EQ(stored.exitCode, 0);
  // The stored bytes are printed exactly, with no newline added; the escape, CR and é pass through
  // untouched.
  EXPECT_EQ(stored.out, text);
  Outcome digest = inspect({"header", "--sha256", a});
  EXPECT_EQ(digest.exitCode, 0);
  platform::Sha256 hash;
  hash.update(text.data(), text.size());
  // The digest is taken over the same stored bytes and printed as hex followed by a newline.
  EXPECT_EQ(digest.out, platform::hexDigest(hash.finish()) + "\n");
  Outcome broken = inspect({"header", (dir.path() / "b.asar").string()});
  EXPECT_EQ(broken.exitCode, 2);
  EXPECT_EQ(broken.out, "");
  EXPECT_EQ(broken.err, "quarrow-inspect: ASAR header is not valid UTF-8\n");
}

TEST(InspectCommandTest, HelpAndVersion) {
  // The empty string stands for no subcommand, giving a bare "--help". Each form exits 0, writes
  // usage to stdout and leaves stderr empty.
  for (const char* subcommand : {"", "list", "cat", "verify", "header"}) {
    std::vector<std::string> arguments;
    if (*subcommand != '\0') {
      arguments.push_back(subcommand);
    }
    arguments.push_back("--help");
    Outcome help = inspect(arguments);
    EXPECT_EQ(help.exitCode, 0) << subcommand;
    EXPECT_NE(help.out.find("Usage: quarrow-inspect"), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
  Outcome version = inspect({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out,
            "quarrow-inspect " + std::string(quarrow::version()) + "\n");
}

TEST(InspectCommandTest, AClosedReaderKeepsTheExitCodeAWriteFailureEndsTheRun) {
  TempDir dir;
  const std::string archive = archiveIn(dir);
  RecordingOutput closing;
  closing.limit = 1;
  // With limit 1 and the default Closed, the reader is gone after the first line. list stops
  // quietly, keeps exit code 0 and writes nothing to err.
  Outcome closed = inspect({"list", archive}, closing);
  EXPECT_EQ(closed.exitCode, 0);
  EXPECT_EQ(closed.out, "d/\n");
  EXPECT_EQ(closed.err, "");

  RecordingOutput failing;
  failing.limit = 1;
  failing.outcomeAfterLimit = platform::WriteOutcome::Failed;
  // err is a separate output with no limit, so the report of the Failed write, ending with
  // failure()'s text, is recorded in full.
  Outcome failed = inspect({"list", archive}, failing);
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(failed.err,
            "quarrow-inspect: cannot write the output: disk full\n");
}

}  // namespace
}  // namespace quarrow::inspect
