// The public calls of any bytes, held to one another: listArchive yields
// exactly what extraction writes; readFile of each listed file gives the
// bytes extraction wrote there; verifyArchive reports each listed file once,
// in the listing's order; and where extraction fails in the header's checks,
// the listing fails with the same message after the same entries. Failures
// on the output side (the file system's, or a missing unpacked source) are
// outside these rules.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive_harness.h"
#include "check.h"
#include "quarrow/quarrow.h"

namespace {

namespace fs = std::filesystem;
using quarrow::fuzz::readFile;
using quarrow::fuzz::require;
using quarrow::fuzz::writeFile;

// Messages of the output side: what the disk did, not what the header says.
bool isOutputFailure(const quarrow::Error& failure) {
  const std::string_view message = failure.what();
  return failure.kind() == quarrow::ErrorKind::FileSystem ||
         message == "Cannot create an extracted file" ||
         message == "Cannot write an extracted file";
}

struct Listing {
  std::vector<quarrow::Entry> entries;
  // The failure's message; empty when the listing ended.
  std::string failure;
};

Listing list(const fs::path& archive) {
  Listing listing;
  try {
    quarrow::listArchive(archive, [&](const quarrow::Entry& entry) {
      listing.entries.push_back(entry);
    });
  } catch (const quarrow::Error& failure) {
    listing.failure = failure.what();
    require(!listing.failure.empty(), "a failure has a message");
  }
  return listing;
}

// Every directory and file below `root`, relative to it.
std::set<fs::path> treeOf(const fs::path& root) {
  std::set<fs::path> paths;
  if (!fs::exists(root)) {
    return paths;
  }
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    paths.insert(item.path().lexically_relative(root));
  }
  return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (quarrow::fuzz::hasTooManyLinks(data, size)) {
    return 0;
  }
  static quarrow::fuzz::Workspace workspace("quarrow-consumers-fuzz");
  const fs::path run = workspace.base() / "run";
  const fs::path archive = run / "a.asar";
  const fs::path unpacked = run / "a.asar.unpacked";
  const fs::path output = run / "out";
  fs::create_directories(unpacked / "d");
  writeFile(archive,
            std::string_view(reinterpret_cast<const char*>(data), size));
  writeFile(unpacked / "u", "unpacked u");
  writeFile(unpacked / "d" / "u", "unpacked d/u");

  std::string extractionFailure;
  try {
    quarrow::extractArchive(archive, output);
  } catch (const quarrow::Error& failure) {
    if (isOutputFailure(failure)) {
      std::error_code error;
      fs::remove_all(run, error);
      return 0;
    }
    extractionFailure = failure.what();
  }

  const Listing listing = list(archive);
  require(listing.failure == extractionFailure,
          "the listing fails where extraction fails, with its message");
  std::set<fs::path> listed;
  std::vector<fs::path> files;
  for (const quarrow::Entry& entry : listing.entries) {
    listed.insert(entry.path);
    if (entry.kind != quarrow::EntryKind::Directory) {
      files.push_back(entry.path);
    }
  }
  require(listed == treeOf(output),
          "the listing names exactly what extraction wrote");

  std::vector<fs::path> reported;
  std::string verifyFailure;
  try {
    quarrow::verifyArchive(archive,
                           [&](const quarrow::IntegrityReport& report) {
                             reported.push_back(report.path);
                           });
  } catch (const quarrow::Error& failure) {
    verifyFailure = failure.what();
  }
  require(verifyFailure == extractionFailure,
          "verification fails where extraction fails, with its message");
  require(reported == files,
          "verification reports each listed file once, in the same order");

  // Only a tree extraction finished holds every file readFile can name: a
  // later entry that never got written may share a path on disk.
  if (extractionFailure.empty()) {
    for (const fs::path& file : files) {
      std::string bytes;
      quarrow::readFile(archive, file, [&](std::span<const std::byte> piece) {
        bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
      });
      require(bytes == readFile(output / file),
              "readFile gives what extraction wrote at a listed path");
    }
  }

  std::error_code error;
  fs::remove_all(run, error);
  require(!error, "the run directory can be removed");
  return 0;
}
