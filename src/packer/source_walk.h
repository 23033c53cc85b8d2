#ifndef QUARROW_PACKER_SOURCE_WALK_H_
#define QUARROW_PACKER_SOURCE_WALK_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/glob.h"
#include "packer/source_tree_model.h"
#include "platform/file_system.h"

namespace quarrow::packer {

struct WalkRules {
  std::vector<Glob> exclude;
  std::vector<Glob> unpack;
  std::vector<Glob> unpackDirs;
  bool excludeHidden = false;
  // The directory that holds the archive, if it exists, and the archive's
  // name: there the archive, its unpacked-files directory and the
  // temporaries are left out.
  std::optional<platform::FileIdentity> archiveDirectory;
  std::u16string archiveName;
};

// Reads the tree below `root` (a directory, reached through links if need
// be; below it no link is followed) as it will be packed: members in key
// order, exclusions applied, files flagged unpacked, links resolved to the
// entries they name. Refuses, with a message naming the path, whatever no
// reader would accept. Throws filesystem_error when the system fails.
SourceTreeModel walkSource(const std::u16string& root, const WalkRules& rules);

// A path as messages show it, escaped as names are shown.
std::string shownPath(std::u16string_view path);

// Throws std::runtime_error "PATH: reason", the packer's own refusal.
[[noreturn]] void refuse(const std::u16string& path, std::string_view reason);

// Whether `name` is one of the names that packing an archive called
// `archiveName` puts beside it.
bool isArchiveCompanion(std::u16string_view name,
                        std::u16string_view archiveName);

// The suffixes of those names, after the archive's name.
inline constexpr char16_t kUnpackedSuffix[] = u".unpacked";
inline constexpr char16_t kTemporaryMark[] = u".quarrow-pack-";

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_SOURCE_WALK_H_
