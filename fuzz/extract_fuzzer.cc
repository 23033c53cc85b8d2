// A whole extraction of any bytes, on a real disk. Whatever the archive says,
// nothing may appear or change outside the output directory: not the
// archive, not the unpacked-files directory beside it, not the sentinel
// files around it. Inside, only directories and regular files may appear.
// Inputs of odd length are extracted into the archive's own directory, so
// that the archive itself and the unpacked sources are within reach.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "check.h"
#include "extract/archive_extractor.h"
#include "json/json_parser.h"
#include "json/json_value.h"
#include "text/utf.h"

namespace {

namespace fs = std::filesystem;
using quarrow::fuzz::require;

constexpr std::string_view kSentinel = "sentinel: must not change";

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  require(static_cast<bool>(out), "the harness can write its files");
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  require(static_cast<bool>(in), "the harness can read its files");
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(directory)) {
    names.insert(item.path().filename().string());
  }
  return names;
}

// Every link to a directory copies its subtree, so a few hundred bytes of
// links can ask for millions of files. That is the format's nature, not a
// fault, and such inputs are skipped.
constexpr int kMaxLinks = 8;

int countLinks(const quarrow::JsonValue& value) {
  int count = value.findMember(u"link") != nullptr ? 1 : 0;
  for (const auto& [key, member] : value.members()) {
    count += countLinks(member);
    if (count > kMaxLinks) {
      return count;
    }
  }
  for (const quarrow::JsonValue& element : value.elements()) {
    count += countLinks(element);
    if (count > kMaxLinks) {
      return count;
    }
  }
  return count;
}

std::uint32_t fixed32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) |
         (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool hasTooManyLinks(const std::uint8_t* data, std::size_t size) {
  if (size < 16) {
    return false;
  }
  std::size_t length = fixed32(data + 12);
  if (length > size - 16) {
    return false;
  }
  std::optional<std::u16string> text = quarrow::decodeUtf8Strict(
      std::string_view(reinterpret_cast<const char*>(data) + 16, length));
  if (!text) {
    return false;
  }
  try {
    return countLinks(quarrow::parseJsonDocument(*text).root()) > kMaxLinks;
  } catch (const std::runtime_error&) {
    return false;
  }
}

class Workspace {
 public:
  Workspace() {
    std::error_code error;
    base_ = fs::temp_directory_path(error) /
            ("quarrow-extract-fuzz-" +
             std::to_string(
                 std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(base_, error);
    require(fs::create_directory(base_, error), "the workspace can be made");
    writeFile(base_ / "sentinel", kSentinel);
  }
  ~Workspace() {
    std::error_code error;
    fs::remove_all(base_, error);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const fs::path& base() const { return base_; }

 private:
  fs::path base_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (hasTooManyLinks(data, size)) {
    return 0;
  }
  static Workspace workspace;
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
