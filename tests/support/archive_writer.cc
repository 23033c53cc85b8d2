/*
 * Builds test archives from a directory tree. Packer recurses through the tree to produce the JSON
 * header, giving each packed file the next data-area offset and queueing its path. packTree then
 * writes the frame through ArchiveBytes and streams the queued files in that order. Files that the
 * unpacked predicate selects are copied beside the archive instead, and configured links join
 * their parent directory's members.
 */
#include "support/archive_writer.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/archive_builder.h"

namespace quarrow::test {
namespace {

struct Packer {
  const PackOptions& options;
  std::filesystem::path unpackedRoot;
  std::uint64_t nextOffset = 0;
  std::vector<std::filesystem::path> dataFiles;  // in data-area order

  // A node of the tree to pack: children by name, or a file, or a link.
  std::string directoryJson(const std::filesystem::path& directory,
                            const std::string& relative) {
    // Members sit in a map, so the header lists them sorted by name whatever order
    // directory_iterator yields.
    std::map<std::string, std::string> members;
    for (const auto& item : std::filesystem::directory_iterator(directory)) {
      std::string name = item.path().filename().string();
      std::string childRelative =
          relative.empty() ? name : relative + "/" + name;
      if (item.is_directory()) {
        members[name] = directoryJson(item.path(), childRelative);
      } else {
        members[name] = fileJson(item.path(), childRelative);
      }
    }
    for (const auto& [linkPath, text] : options.links) {
      // For a root-level link rfind gives npos, and npos + 1 wraps to 0, so the name is the whole
      // path; "a/b" gives parent "a" and name "b".
      std::size_t slash = linkPath.rfind('/');
      std::string parent =
          slash == std::string::npos ? "" : linkPath.substr(0, slash);
      if (parent == relative) {
        members[linkPath.substr(slash + 1)] =
            "{\"link\":" + jsonString(text) + "}";
      }
    }
    std::string json = "{\"files\":{";
    bool first = true;
    for (const auto& [name, value] : members) {
      json += first ? "" : ",";
      json += jsonString(name) + ":" + value;
      first = false;
    }
    return json + "}}";
  }

  std::string fileJson(const std::filesystem::path& file,
                       const std::string& relative) {
    // Offsets follow call order, which is also dataFiles order, so the data area matches the
    // header: files of 10 and 4 bytes get offsets 0 and 10.
    std::uint64_t size = std::filesystem::file_size(file);
    // An unpacked file takes no offset and adds nothing to the data area.
    if (options.unpacked && options.unpacked(relative)) {
      std::filesystem::path copy =
          unpackedRoot / std::filesystem::path(relative);
      std::filesystem::create_directories(copy.parent_path());
      std::filesystem::copy_file(
          file, copy, std::filesystem::copy_options::overwrite_existing);
      return "{\"size\":" + std::to_string(size) + ",\"unpacked\":true}";
    }
    std::string json = "{\"size\":" + std::to_string(size) + ",\"offset\":\"" +
                       std::to_string(nextOffset) + "\"}";
    nextOffset += size;
    dataFiles.push_back(file);
    return json;
  }
};

}  // namespace

std::string jsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    auto unit = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (unit < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      json += "\\u00";
      json += kHex[unit >> 4];
      json += kHex[unit & 0xF];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

void packTree(const std::filesystem::path& root,
              const std::filesystem::path& archive,
              const PackOptions& options) {
  // The header is built first because the frame sizes depend on its length.
  Packer packer{options, archive.string() + ".unpacked", 0, {}};
  std::string header = packer.directoryJson(root, "");
  std::ofstream out(archive, std::ios::binary | std::ios::trunc);
  ArchiveBytes frame;
  frame.header = header;
  std::string bytes = frame.build();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<char> buffer(std::size_t{1} << 20);
  for (const auto& file : packer.dataFiles) {
    std::ifstream in(file, std::ios::binary);
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      out.write(buffer.data(), in.gcount());
    }
  }
  out.close();
  // Checking after close also catches a failed final flush.
  if (!out) {
    throw std::runtime_error("cannot write " + archive.string());
  }
}

}  // namespace quarrow::test
