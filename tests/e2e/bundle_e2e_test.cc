// A generated archive shaped like a desktop application bundle, extracted by
// the built executable and compared file by file with the tree it was packed
// from.

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/archive_writer.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

using test::TempDir;
using test::Tree;

// Deterministic bytes: a small linear congruential generator.
std::string bytesOf(std::uint32_t seed, std::size_t size) {
  std::string bytes(size, '\0');
  // Seeds are mixed in first so neighbouring seeds start far apart: seed 1 starts the state at
  // 2654435762.
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // Only the top byte of each step is kept, because the low bits of this generator repeat with
    // short periods.
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Each file takes the next seed, so every file gets its own bytes, and missing parent directories
// are made first.
void makeBundle(const std::filesystem::path& root) {
  std::uint32_t seed = 1;
  auto file = [&](const std::filesystem::path& relative, std::size_t size) {
    std::filesystem::create_directories((root / relative).parent_path());
    test::writeFile(root / relative, bytesOf(seed++, size));
  };
  file("package.json", 300);
  file("main.js", 12000);
  file("renderer/index.html", 900);
  file("renderer/assets/app.css", 4000);
  file("renderer/assets/bundle.js", 3 * 1048576 + 17);  // several chunks
  file("renderer/assets/logo.png", 1048576);            // exactly one chunk
  // A zero-length file, so an empty data range is covered.
  file("renderer/assets/empty.txt", 0);
  for (int package = 0; package < 6; ++package) {
    std::string name = "node_modules/pkg-" + std::to_string(package);
    file(name + "/package.json", 200 + static_cast<std::size_t>(package));
    file(name + "/index.js", 1000 * static_cast<std::size_t>(package + 1));
    file(name + "/lib/util.js", 700);
    file(name + "/node_modules/dep-" + std::to_string(package) + "/index.js",
         333);
    file(name + "/node_modules/dep-" + std::to_string(package) +
             "/lib/deep/er/x.js",
         51);
  }
  file("node_modules/native/build/Release/addon.node", 70000);
  file("node_modules/native/index.js", 120);
  file("node_modules/tool/bin/cli.js", 2222);
  // Holds only a link entry in the archive.
  std::filesystem::create_directories(root / "node_modules" / ".bin");
  file("locales/en-US.json", 800);
  file("locales/fr.json", 810);
  // Names with spaces, shell-special characters and multi-byte UTF-8 must pass through unchanged.
  file("names/with space & [brackets] 'quotes'", 5);
  file("names/\xC3\xA9t\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80.txt", 6);
}

TEST(BundleTest, RoundTripsByteForByte) {
  TempDir dir;
  makeBundle(dir.path() / "app");
  test::PackOptions options;
  // The .node addon and main.js are packed as unpacked entries, so extraction copies them from
  // beside the archive.
  options.unpacked = [](const std::string& relative) {
    return relative.ends_with(".node") || relative == "main.js";
  };
  // One link names a file and one names a directory, and the third names the first link, so
  // extraction has to follow a link to a link.
  options.links = {
      {"node_modules/.bin/tool", "node_modules/tool/bin/cli.js"},
      {"renderer/vendor", "node_modules/pkg-2"},
      {"renderer/tool-again", "node_modules/.bin/tool"},
  };
  test::packTree(dir.path() / "app", dir.path() / "app.asar", options);

  test::ProcessResult result =
      test::runQuarrow({dir.path() / "app.asar", dir.path() / "out"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "ASAR extraction completed successfully.\n");
  // ASSERT stops here, since comparing trees after a failed run would only add noise.
  ASSERT_EQ(result.exitCode, 0);

  // Links come out as copies of what they name.
  Tree expected = test::readTree(dir.path() / "app");
  Tree linkCopies;
  const std::string cli = expected.at("node_modules/tool/bin/cli.js");
  linkCopies["node_modules/.bin/tool"] = cli;
  // tool-again resolves through node_modules/.bin/tool to the same script.
  linkCopies["renderer/tool-again"] = cli;
  for (const auto& [path, content] : expected) {
    if (path.starts_with("node_modules/pkg-2/")) {
      // 19 is the length of "node_modules/pkg-2/", so each path is re-rooted under
      // renderer/vendor/.
      linkCopies["renderer/vendor/" + path.substr(19)] = content;
    }
  }
  // The linked directory itself is expected as an entry with a trailing slash and empty content,
  // the form readTree gives directories.
  linkCopies["renderer/vendor/"] = "";
  expected.merge(linkCopies);
  Tree actual = test::readTree(dir.path() / "out");
  // The size is checked first and then both directions, so every missing, different or extra path
  // is named on its own.
  EXPECT_EQ(actual.size(), expected.size());
  for (const auto& [path, content] : expected) {
    auto found = actual.find(path);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing " << path;
    } else if (found->second != content) {
      ADD_FAILURE() << "different bytes in " << path;
    }
  }
  for (const auto& [path, content] : actual) {
    if (!expected.contains(path)) {
      ADD_FAILURE() << "unexpected " << path;
    }
  }
}

}  // namespace
}  // namespace quarrow
