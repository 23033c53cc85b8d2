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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
  bool directory = false;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  const char* path = nullptr;
};

int fail(const char* what, const char* path) {
  std::perror((std::string(what) + " " + path).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor LISTING ARCHIVE OUTPUT\n");
    return 2;
  }
  // The listing is read in one go and cut up in place, so that the floor
  // spends next to nothing of its own before it writes.
  std::string text;
  if (std::FILE* listing = std::fopen(argv[1], "rb")) {
    char piece[1 << 16];
    for (std::size_t got;
         (got = std::fread(piece, 1, sizeof piece, listing)) > 0;) {
      text.append(piece, got);
    }
    std::fclose(listing);
  } else {
    return fail("open", argv[1]);
  }
  std::vector<Entry> entries;
  for (char* line = text.data(); *line != '\0';) {
    char* end = std::strchr(line, '\n');
    if (end == nullptr) {
      break;
    }
    *end = '\0';
    Entry entry;
    entry.directory = line[0] == 'd';
    char* rest = line + 2;
    if (!entry.directory) {
      entry.offset = std::strtoull(rest, &rest, 10);
      entry.size = std::strtoull(rest, &rest, 10);
      ++rest;
    }
    entry.path = rest;
    entries.push_back(entry);
    line = end + 1;
  }
  int archive = open(argv[2], O_RDONLY | O_CLOEXEC);
  int output = open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (archive < 0 || output < 0) {
    return fail("open", archive < 0 ? argv[2] : argv[3]);
  }
  for (const Entry& entry : entries) {
    if (entry.directory) {
      if (mkdirat(output, entry.path, 0777) != 0) {
        return fail("mkdir", entry.path);
      }
      continue;
    }
    int file = openat(output, entry.path,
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
