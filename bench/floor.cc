// The least a program can do to write an archive's tree, as a yardstick for
// quarrow: for each entry of a listing made beforehand, mkdir, or open, one
// kernel copy (copy_file_range) and close. No header, no checks; paths are
// taken relative to the output directory.
//
//   floor LISTING ARCHIVE OUTPUT
//
// LISTING holds a line per entry: "d PATH" or "f OFFSET SIZE PATH".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Entry {
  bool directory = false;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::string path;
};

int fail(const char* what, const std::string& path) {
  std::perror((std::string(what) + " " + path).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor LISTING ARCHIVE OUTPUT\n");
    return 2;
  }
  std::vector<Entry> entries;
  std::ifstream listing(argv[1]);
  std::string kind;
  while (listing >> kind) {
    Entry entry;
    entry.directory = kind == "d";
    if (!entry.directory) {
      listing >> entry.offset >> entry.size;
    }
    listing.get();
    std::getline(listing, entry.path);
    entries.push_back(std::move(entry));
  }
  int archive = open(argv[2], O_RDONLY | O_CLOEXEC);
  int output = open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (archive < 0 || output < 0) {
    return fail("open", archive < 0 ? argv[2] : argv[3]);
  }
  for (const Entry& entry : entries) {
    if (entry.directory) {
      if (mkdirat(output, entry.path.c_str(), 0777) != 0) {
        return fail("mkdir", entry.path);
      }
      continue;
    }
    int file = openat(output, entry.path.c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
      return fail("open", entry.path);
    }
    auto offset = static_cast<off_t>(entry.offset);
    for (std::uint64_t left = entry.size; left > 0;) {
      ssize_t moved = copy_file_range(archive, &offset, file, nullptr, left, 0);
      if (moved <= 0) {
        return fail("copy_file_range", entry.path);
      }
      left -= static_cast<std::uint64_t>(moved);
    }
    if (close(file) != 0) {
      return fail("close", entry.path);
    }
  }
  return 0;
}
