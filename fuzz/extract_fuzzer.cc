// A whole extraction of any bytes, on a real disk. Whatever the archive says,
// nothing may appear or change outside the output directory: not the
// archive, not the unpacked-files directory beside it, not the sentinel
// files around it. Inside, only directories and regular files may appear.
// Inputs of odd length are extracted into the archive's own directory, so
// that the archive itself and the unpacked sources are within reach.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "archive_harness.h"
#include "check.h"
#include "extract/archive_extractor.h"

namespace {

namespace fs = std::filesystem;
using quarrow::fuzz::kSentinel;
using quarrow::fuzz::namesIn;
using quarrow::fuzz::readFile;
using quarrow::fuzz::require;
using quarrow::fuzz::writeFile;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (quarrow::fuzz::hasTooManyLinks(data, size)) {
    return 0;
  }
  static quarrow::fuzz::Workspace workspace("quarrow-extract-fuzz");
  const fs::path run = workspace.base() / "run";
  const fs::path unpacked = run / "a.asar.unpacked";
  const std::string archive(reinterpret_cast<const char*>(data), size);
  fs::create_directories(unpacked / "d");
  writeFile(run / "a.asar", archive);
  writeFile(run / "sentinel", kSentinel);
  writeFile(unpacked / "u", "unpacked u");
  writeFile(unpacked / "d" / "u", "unpacked d/u");
  const bool intoOwnDirectory = size % 2 == 1;
  const fs::path output = intoOwnDirectory ? run : run / "out";

  try {
    quarrow::ArchiveExtractor extractor((run / "a.asar").u16string(),
                                        output.u16string());
    extractor.run();
  } catch (const std::runtime_error&) {
    // Every failure of the program's own is fine here; anything else, such
    // as an allocation failure, escapes and is a finding.
  }

  require(namesIn(workspace.base()) == std::set<std::string>{"run", "sentinel"},
          "nothing appears beside the run directory");
  require(readFile(workspace.base() / "sentinel") == kSentinel,
          "the sentinel beside the run directory is unchanged");
  require(readFile(run / "a.asar") == archive, "the archive is unchanged");
  if (!intoOwnDirectory) {
    std::set<std::string> expected{"a.asar", "a.asar.unpacked", "sentinel"};
    std::set<std::string> found = namesIn(run);
    found.erase("out");
    require(found == expected, "nothing appears beside the output directory");
    require(readFile(run / "sentinel") == kSentinel,
            "the sentinel beside the output directory is unchanged");
    require(namesIn(unpacked) == std::set<std::string>{"d", "u"} &&
                namesIn(unpacked / "d") == std::set<std::string>{"u"} &&
                readFile(unpacked / "u") == "unpacked u" &&
                readFile(unpacked / "d" / "u") == "unpacked d/u",
            "the unpacked-files directory is unchanged");
  }
  for (const auto& item : fs::recursive_directory_iterator(run)) {
    fs::file_type type = item.symlink_status().type();
    require(type == fs::file_type::directory || type == fs::file_type::regular,
            "only directories and regular files are written");
  }
  std::error_code error;
  fs::remove_all(run, error);
  require(!error, "the run directory can be removed");
  return 0;
}
