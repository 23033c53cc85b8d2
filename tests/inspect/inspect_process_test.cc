// quarrow-inspect as a process whose reader goes away, as in
// `quarrow-inspect list big.asar | head`.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quarrow {
namespace {

using test::TempDir;

TEST(InspectProcessTest, AClosedPipeEndsTheOutputQuietly) {
  TempDir dir;
  // Enough output to fill a pipe many times over.
  std::string files;
  // The 20000 file entries are comma-joined into one "files" object.
  for (int i = 0; i < 20000; ++i) {
    files += (files.empty() ? "" : ",") + std::string("\"file-") +
             std::to_string(i) + "\":{\"size\":1,\"offset\":\"0\"}";
  }
  // "stale" has a record of 64 zeros over the byte "x", so verify has a finding and must still
  // exit 1 when its output is cut short.
  files +=
      R"(,"stale":{"size":1,"offset":"0","integrity":{"algorithm":"SHA256","hash":")" +
      std::string(64, '0') + "\"}}";
  test::writeFile(dir.path() / "big.asar",
                  test::makeArchive("{\"files\":{" + files + "}}", "x"));
  struct Case {
    std::vector<std::filesystem::path> arguments;
    int exitCode;
  } cases[] = {
      {{"list", dir.path() / "big.asar"}, 0},
      {{"list", "--json", dir.path() / "big.asar"}, 0},
      {{"verify", "--json", dir.path() / "big.asar"}, 1},
  };
  for (const Case& c : cases) {
    test::ProcessOptions options;
    options.executable = test::inspectExecutable();
    // With the reader closed, each run must keep its usual exit code.
    options.outputClosed = true;
    test::ProcessResult result = test::runQuarrow(c.arguments, options);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[0];
    // An empty stderr shows the closed pipe is not reported as an error.
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
}  // namespace quarrow
