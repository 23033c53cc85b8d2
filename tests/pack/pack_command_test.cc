// quarrow-pack in this process: the result line, the failure line and the
// exit codes.

#include "pack/pack_command.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace quarrow::pack {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// An Output that keeps every write in memory and never reports a failure, so tests can compare
// what runPack printed to each stream.
class StringOutput : public platform::Output {
 public:
  platform::WriteOutcome writeText(std::string_view text) override {
    text_ += text;
    return platform::WriteOutcome::Written;
  }
  // Bytes and text go into the same buffer, so a test sees both in the order they were written.
  platform::WriteOutcome writeBytes(std::string_view bytes) override {
    return writeText(bytes);
  }
  std::string failure() const override { return {}; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the command in this process with the program name prepended, turning each argument into a
// path by reading its bytes as UTF-8 so that non-ASCII temporary paths survive the round trip.
Outcome pack(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "quarrow-pack");
  StringOutput out;
  StringOutput err;
  int code = runPack(
      arguments,
      [](const std::string& argument) {
        return fs::path(std::u8string(argument.begin(), argument.end()));
      },
      out, err);
  return {code, out.text(), err.text()};
}

// The inverse conversion: a path's UTF-8 bytes as a std::string, used both for arguments and for
// expected messages.
std::string utf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(PackCommand, SuccessLineCountsAndNamesTheArchive) {
  TempDir dir;
  fs::create_directories(dir.path() / "src" / "d");
  test::writeFile(dir.path() / "src" / "d" / "a.node", "abc");
  test::writeFile(dir.path() / "src" / "b", "de");
  test::writeFile(dir.path() / "src" / ".hidden", "x");
  // The list holds a comment, CRLF endings, a blank line, a name that exists nowhere and /d with a
  // leading slash; the result line reports two of its lines matching nothing.
  test::writeFile(dir.path() / "order", "# first\r\nb\r\n\r\nnothing\n/d\n");
  const std::string archive = utf8(dir.path() / "a b.asar");
  // With .hidden excluded, the files are b and d/a.node, the latter unpacked by *.node: 3 + 2 = 5
  // bytes, and d is the one directory.
  Outcome outcome =
      pack({"--unpack", "*.node", "--exclude-hidden", "--ordering",
            utf8(dir.path() / "order"), utf8(dir.path() / "src"), archive});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const std::string prefix =
      "Packed 2 files (1 unpacked, 0 links) and 1 directories, 5 bytes, into " +
      archive + "; header SHA-256 ";
  ASSERT_TRUE(outcome.out.starts_with(prefix)) << outcome.out;
  std::string rest = outcome.out.substr(prefix.size());
  // What follows the prefix must be exactly 64 characters, the hex digest, followed by the
  // ordering note.
  EXPECT_EQ(rest.size(), 64 + std::string("; 2 ordering lines matched "
                                          "nothing\n")
                                  .size());
  EXPECT_TRUE(rest.ends_with("; 2 ordering lines matched nothing\n"));
}

TEST(PackCommand, FailuresExitWithTwoAndTheMessage) {
  TempDir dir;
  fs::create_directories(dir.path() / "src");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--exclude", "{a", utf8(dir.path() / "src"),
        utf8(dir.path() / "a.asar")},
       "quarrow-pack: --exclude \"{a\": unterminated {\n"},
      {{"--ordering", utf8(dir.path() / "none"), utf8(dir.path() / "src"),
        utf8(dir.path() / "a.asar")},
       "quarrow-pack: " + utf8(dir.path() / "none") +
           ": cannot open the ordering list\n"},
  };
  for (const Case& item : cases) {
    Outcome outcome = pack(item.arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, item.err);
  }
  // A source with no archive argument is a usage failure, which also exits with 2.
  Outcome missing = pack({utf8(dir.path() / "src")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("ARCHIVE is required"), std::string::npos)
      << missing.err;
  // None of the failing runs left an archive behind.
  EXPECT_FALSE(fs::exists(dir.path() / "a.asar"));
}

TEST(PackCommand, VersionAndHelpExitWithZero) {
  Outcome version = pack({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "quarrow-pack " QUARROW_VERSION "\n");
  Outcome help = pack({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--unpack-dir"), std::string::npos);
}

}  // namespace
}  // namespace quarrow::pack
