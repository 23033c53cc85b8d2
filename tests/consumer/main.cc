// Uses quarrow as an installed library: prints its version, unpacks an
// archive, then lists what unpacking it writes, one entry a line:
//
//   directory <path>
//   file <path> <offset> <size>
//   unpacked <path> <source>
//
// A failure prints its message, kind and code to standard error and exits 1.

#include <quarrow/quarrow.h>
#include <signal.h>

#include <iostream>

namespace {

const char* kindName(quarrow::EntryKind kind) {
  switch (kind) {
  case quarrow::EntryKind::Directory:
    return "directory";
  case quarrow::EntryKind::File:
    return "file";
  case quarrow::EntryKind::UnpackedFile:
    break;
  }
  return "unpacked";
}

void printEntry(const quarrow::Entry& entry) {
  std::cout << kindName(entry.kind) << ' ' << entry.path.generic_string();
  if (entry.kind == quarrow::EntryKind::File) {
    std::cout << ' ' << entry.offset << ' ' << entry.size;
  } else if (entry.kind == quarrow::EntryKind::UnpackedFile) {
    std::cout << ' ' << entry.source.generic_string();
  }
  std::cout << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quarrow_consumer <archive> <output-directory>\n";
    return 2;
  }
#ifndef _WIN32
  // The library leaves signals alone: a file-size limit or a closed pipe
  // must fail a call, not end this program.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
#endif
  std::cout << "quarrow " << quarrow::version() << '\n';
  try {
    quarrow::extractArchive(argv[1], argv[2]);
    quarrow::listArchive(argv[1], printEntry);
    // The inspecting calls link the platform's SHA-256 through the package.
    quarrow::verifyArchive(argv[1], [](const quarrow::IntegrityReport&) {});
  } catch (const quarrow::Error& failure) {
    std::cerr << failure.what() << " ("
              << (failure.kind() == quarrow::ErrorKind::FileSystem
                      ? "file system"
                      : "archive")
              << ", code " << failure.code().value() << ")\n";
    return 1;
  }
  return 0;
}
