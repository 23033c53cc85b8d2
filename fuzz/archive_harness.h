#ifndef QUARROW_FUZZ_ARCHIVE_HARNESS_H_
#define QUARROW_FUZZ_ARCHIVE_HARNESS_H_

// What the fuzzers that run whole archives on a real disk share: files, a
// workspace of their own, and a limit on links.

#include <chrono>
#include <cstddef>
#include <cstdint>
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
#include "json/json_parser.h"
#include "json/json_value.h"
#include "text/utf.h"

namespace quarrow::fuzz {

namespace fs = std::filesystem;

inline constexpr std::string_view kSentinel = "sentinel: must not change";

inline void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  require(static_cast<bool>(out), "the harness can write its files");
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  require(static_cast<bool>(in), "the harness can read its files");
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

inline std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(directory)) {
    names.insert(item.path().filename().string());
  }
  return names;
}

// Every link to a directory copies its subtree, so a few hundred bytes of
// links can ask for millions of files. That is the format's nature, not a
// fault, and such inputs are skipped.
inline constexpr int kMaxLinks = 8;

inline int countLinks(const JsonValue& value) {
  int count = value.findMember(u"link") != nullptr ? 1 : 0;
  for (const auto& [key, member] : value.members()) {
    count += countLinks(member);
    if (count > kMaxLinks) {
      return count;
    }
  }
  for (const JsonValue& element : value.elements()) {
    count += countLinks(element);
    if (count > kMaxLinks) {
      return count;
    }
  }
  return count;
}

inline std::uint32_t fixed32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) |
         (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline bool hasTooManyLinks(const std::uint8_t* data, std::size_t size) {
  if (size < 16) {
    return false;
  }
  std::size_t length = fixed32(data + 12);
  if (length > size - 16) {
    return false;
  }
  std::optional<std::u16string> text = decodeUtf8Strict(
      std::string_view(reinterpret_cast<const char*>(data) + 16, length));
  if (!text) {
    return false;
  }
  try {
    return countLinks(parseJsonDocument(*text).root()) > kMaxLinks;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// A directory of its own below the temporary directory, with a sentinel
// file in it; removed at exit.
class Workspace {
 public:
  explicit Workspace(std::string_view name) {
    std::error_code error;
    base_ = fs::temp_directory_path(error) /
            (std::string(name) + "-" +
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

}  // namespace quarrow::fuzz

#endif  // QUARROW_FUZZ_ARCHIVE_HARNESS_H_
