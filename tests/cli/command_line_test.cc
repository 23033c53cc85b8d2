/*
 * Runs runCommandLine on UTF-16 argument lists, with string streams standing in for the console,
 * and checks the exit code, standard output and standard error together.
 */
#include "cli/command_line.h"

#include <sstream>

#include <gtest/gtest.h>

namespace quarrow::cli {
namespace {

constexpr char kUsage[] =
    "Usage: quarrow.exe <archive.asar> <output-directory>\n";

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

Outcome run(const std::vector<std::u16string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  int code = runCommandLine(arguments, out, err);
  return {code, out.str(), err.str()};
}

// A lone archive argument prints the usage yet exits 0; every other wrong count, the empty list
// included, exits 2, and none writes to standard error.
TEST(CommandLineTest, WrongArgumentCountPrintsUsage) {
  struct Case {
    std::vector<std::u16string> arguments;
    int exitCode;
  } cases[] = {
      {{u"quarrow"}, 2},
      {{u"quarrow", u"/no/such/archive.asar"}, 0},
      {{u"quarrow", u"a", u"b", u"c"}, 2},
      {{u"quarrow", u"a", u"b", u"c", u"d"}, 2},
      {{}, 2},
  };
  for (const auto& c : cases) {
    Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments.size();
    EXPECT_EQ(outcome.out, kUsage);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(CommandLineTest, EmptyArgumentsFailToOpenTheArchive) {
  // Empty strings still make the right count, so the run gets as far as opening the archive.
  Outcome outcome = run({u"quarrow", u"", u""});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "ASAR extraction failed: Cannot open ASAR archive\n");
}

}  // namespace
}  // namespace quarrow::cli
