#ifndef QUARROW_TESTS_SUPPORT_ARCHIVE_WRITER_H_
#define QUARROW_TESTS_SUPPORT_ARCHIVE_WRITER_H_

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quarrow::test {

struct PackOptions {
  // Files (by '/'-separated relative path) to leave beside the archive in
  // "<archive>.unpacked" instead of its data area.
  std::function<bool(const std::string& relative)> unpacked;
  // Link entries to add: relative path of the link -> link text.
  std::map<std::string, std::string> links;
};

// Packs the directory tree at `root` into an archive at `archive`. File data
// is streamed, so trees of any size can be packed.
void packTree(const std::filesystem::path& root,
              const std::filesystem::path& archive,
              const PackOptions& options = {});

// `text` as a JSON string literal, quotes included.
std::string jsonString(std::string_view text);

}  // namespace quarrow::test

#endif  // QUARROW_TESTS_SUPPORT_ARCHIVE_WRITER_H_
