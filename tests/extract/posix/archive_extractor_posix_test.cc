// The writer on POSIX, where it makes each directory and file by its own
// name inside its parent, held open: paths past the system's limit, branches
// deeper than the directories it holds, few descriptors, and a directory
// swapped for a link while the run goes on.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/run_extraction.h"
#include "support/temp_dir.h"

namespace quarrow {
namespace {

using test::makeArchive;
using test::TempDir;

// `names` as nested directories, the first outermost, each holding a file
// "f" whose one byte of data is the level's letter ('a' for the outermost).
std::string nestedArchive(const std::vector<std::string>& names) {
  std::string header = R"({"files":)";
  std::string data;
  for (std::size_t level = 0; level < names.size(); ++level) {
    header += R"({"f":{"size":1,"offset":")" + std::to_string(level) +
              R"("},")" + names[level] + R"(":{"files":)";
    data += static_cast<char>('a' + level % 26);
  }
  header += "{}";
  for (std::size_t level = 0; level < names.size(); ++level) {
    header += "}}";
  }
  return makeArchive(header + "}", data);
}

// The bytes of the file at `names` below `root`, read one name at a time so
// that no path reaches the system's limit; "" when any step fails.
std::string readBelow(const std::filesystem::path& root,
                      const std::vector<std::string>& names) {
  int directory = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t i = 0; i + 1 < names.size() && directory >= 0; ++i) {
    int next = openat(directory, names[i].c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(directory);
    directory = next;
  }
  if (directory < 0) {
    return "";
  }
  int file = openat(directory, names.back().c_str(), O_RDONLY | O_CLOEXEC);
  close(directory);
  if (file < 0) {
    return "";
  }
  std::string bytes(16, '\0');
  ssize_t got = read(file, bytes.data(), bytes.size());
  close(file);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

// Every level's file holds its letter.
void expectNestedTree(const std::filesystem::path& out,
                      const std::vector<std::string>& names) {
  std::vector<std::string> path;
  for (std::size_t level = 0; level < names.size(); ++level) {
    path.push_back("f");
    ASSERT_EQ(readBelow(out, path),
              std::string(1, static_cast<char>('a' + level % 26)))
        << "level " << level;
    path.back() = names[level];
  }
}

TEST(ArchiveExtractorPosixTest, PathsLongerThanTheSystemLimitAreWritten) {
  TempDir dir;
  // Twenty levels of 250-byte names: the deepest file's path is over
  // 5,000 bytes, past PATH_MAX, while each name is within NAME_MAX.
  const std::vector<std::string> names(20, std::string(250, 'n'));
  ASSERT_GT(names.size() * (names[0].size() + 1), std::size_t{PATH_MAX});
  ASSERT_EQ(test::runExtractionOf(dir, nestedArchive(names)), "");
  expectNestedTree(dir.path() / "out", names);
}

// Runs the extraction of `dir`/a.asar in a child process whose descriptor
// limit is `limit` (0: as it is). Answers the child's exit code: 0 for a
// run that succeeded.
int extractWithDescriptorLimit(const TempDir& dir, rlim_t limit) {
  pid_t child = fork();
  if (child == 0) {
    struct rlimit low {
      limit, limit
    };
    if (limit != 0 && setrlimit(RLIMIT_NOFILE, &low) != 0) {
      _exit(2);
    }
    _exit(test::runExtraction(dir).empty() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ArchiveExtractorPosixTest,
     BranchesDeeperThanTheHeldDirectoriesAreWritten) {
  // Deeper than the directories a run holds open, with the descriptor limit
  // as it is, low enough to stop holding part way, and too low to hold any.
  for (rlim_t limit : {rlim_t{0}, rlim_t{48}, rlim_t{20}}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    const std::vector<std::string> names(150, "d");
    test::writeFile(dir.path() / "a.asar", nestedArchive(names));
    ASSERT_EQ(extractWithDescriptorLimit(dir, limit), 0);
    expectNestedTree(dir.path() / "out", names);
  }
}

TEST(ArchiveExtractorPosixTest, ADirectorySwappedForALinkKeepsItsWritesInside) {
  // The directory "d" that the run makes is renamed away and a link to a
  // directory outside the output put in its place, while its members are
  // written. They must all land in the directory the run made, wherever
  // it now stands, never through the link.
  constexpr int kFiles = 500;
  std::string header = R"({"files":{"d":{"files":{)";
  for (int i = 0; i < kFiles; ++i) {
    header += "\"f" + std::to_string(i) + R"(":{"size":1,"offset":"0"},)";
  }
  header += R"("e":{"files":{"g":{"size":1,"offset":"0"}}}}}}})";
  TempDir dir;
  test::writeFile(dir.path() / "a.asar", makeArchive(header, "x"));
  const std::filesystem::path outside = dir.path() / "outside";
  std::filesystem::create_directory(outside);

  int swappedMidRun = 0;
  for (int run = 0; run < 10; ++run) {
    std::filesystem::remove_all(dir.path() / "out");
    const std::filesystem::path d = dir.path() / "out" / "d";
    std::atomic<bool> done = false;
    std::atomic<bool> swapped = false;
    std::thread swapper([&] {
      // Waits, for a bounded time, for the run to make "d", then swaps it.
      for (long spin = 0; spin < 100000000 && !done; ++spin) {
        struct stat status {};
        if (lstat(d.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
          rename(d.c_str(), (dir.path() / "out" / "moved").c_str());
          symlink(outside.c_str(), d.c_str());
          swapped = !done;
          return;
        }
      }
    });
    std::string failure = test::runExtraction(dir);
    done = true;
    swapper.join();
    // Only a swap between making "d" and holding it can fail the run: then
    // the link is not followed.
    EXPECT_TRUE(failure.empty() ||
                failure.find("create_directories") != std::string::npos)
        << failure;
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << "run " << run;
    if (swapped && failure.empty()) {
      ++swappedMidRun;
      // Everything reached the directory that the run made.
      EXPECT_EQ(test::readFile(dir.path() / "out" / "moved" / "e" / "g"), "x");
    }
  }
  // The swap came while the run was writing at least once, or the test
  // proved nothing.
  EXPECT_GT(swappedMidRun, 0);
}

}  // namespace
}  // namespace quarrow
