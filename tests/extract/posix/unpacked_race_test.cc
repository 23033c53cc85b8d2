// An unpacked copy whose output path is swapped by another process while
// the run goes on: between the run's look-up and the copy, the path may come
// to name the archive.

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/run_extraction.h"
#include "support/temp_dir.h"

namespace quarrow {
namespace {

using test::TempDir;

TEST(UnpackedRaceTest, ATargetSwappedForTheArchiveIsNeverWritten) {
  TempDir dir;
  const std::string archive =
      test::makeArchive(R"({"files":{"u":{"unpacked":true}}})");
  test::writeFile(dir.path() / "a.asar", archive);
  std::filesystem::create_directory(dir.path() / "a.asar.unpacked");
  test::writeFile(dir.path() / "a.asar.unpacked" / "u", "copied");
  const std::filesystem::path out = dir.path() / "out";
  std::filesystem::create_directory(out);
  test::writeFile(out / "u", "plain");

  // Flips out/u between a plain file and a link to the archive, each in one
  // atomic rename, for as long as the runs go on.
  std::atomic<bool> done = false;
  std::thread swapper([&] {
    const std::string link = (out / ".link").string();
    const std::string plain = (out / ".plain").string();
    const std::string target = (out / "u").string();
    while (!done) {
      symlink((dir.path() / "a.asar").c_str(), link.c_str());
      rename(link.c_str(), target.c_str());
      test::writeFile(plain, "plain");
      rename(plain.c_str(), target.c_str());
    }
  });
  int refused = 0;
  for (int run = 0; run < 2000; ++run) {
    std::string failure = test::runExtraction(dir);
    if (!failure.empty()) {
      EXPECT_EQ(failure, "Cannot create an extracted file");
      ++refused;
    }
    ASSERT_EQ(test::readFile(dir.path() / "a.asar"), archive) << "run " << run;
  }
  done = true;
  swapper.join();
  // The link was met at least once, or the test proved nothing.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace quarrow
