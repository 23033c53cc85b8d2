// The walk of the archive's tree in extraction's order, and the search for
// one path along the same rules.

#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>

#include "archive/archive_reader.h"
#include "archive/entry_rules.h"
#include "platform/path.h"

namespace quarrow {
namespace {

constexpr char kInvalidDirectory[] = "Invalid ASAR directory";
constexpr char kOutsideArchive[] = "ASAR file data is outside the archive";
constexpr char kCannotSeek[] = "Cannot seek in ASAR archive";
constexpr char kNoSuchEntry[] = "ASAR entry does not exist";
constexpr char kIsDirectory[] = "ASAR entry is a directory";

// Keeps a directory reached through links in the chain while its members
// are walked.
class ChainScope {
 public:
  ChainScope(LinkChain& chain, const JsonValue* directory)
      : chain_(chain), directory_(directory) {
    if (directory_ != nullptr) {
      chain_.add(directory_);
    }
  }
  ~ChainScope() {
    if (directory_ != nullptr) {
      chain_.remove(directory_);
    }
  }
  ChainScope(const ChainScope&) = delete;
  ChainScope& operator=(const ChainScope&) = delete;

 private:
  LinkChain& chain_;
  const JsonValue* directory_;
};

// The "files" table of a directory entry; nullptr for a file. Throws
// "Invalid ASAR directory" when "files" is there but no table.
const JsonValue* directoryTable(const EntryFields& entry) {
  if (entry.files != nullptr && entry.files->kind() != JsonKind::Object) {
    throw std::runtime_error(kInvalidDirectory);
  }
  return entry.files;
}

// Brings a member's name and content into the cache.
void prefetchMember(const JsonMember& member) {
  member.value.prefetch();
  const std::u16string_view name = member.key;
  if (!name.empty()) {
    __builtin_prefetch(name.data());
    __builtin_prefetch(&name.back());
  }
}

}  // namespace

void ArchiveReader::walk(ArchiveConsumer& consumer) {
  Walk walk{{}, {}, consumer};
  walkDirectory(*rootTable_, 0, walk);
}

void ArchiveReader::walkDirectory(const JsonValue& table, std::size_t depth,
                                  Walk& walk) {
  const std::size_t length = walk.relativePath.size();
  const std::span<const JsonMember> members = table.members();
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Each member's files are written between it and the next, and the
    // system calls that write them push the header out of the cache: the
    // next member's name and content, and the one after it, are fetched
    // while this one is written.
    if (i + 1 < members.size()) {
      prefetchMember(members[i + 1]);
      if (i + 2 < members.size()) {
        __builtin_prefetch(&members[i + 2]);
      }
    }
    const auto& [name, entry] = members[i];
    checkEntryName(name);
    path::native.appendPathTo(walk.relativePath, name);
    walkEntry(entry, name, depth + 1, walk);
    walk.relativePath.resize(length);
  }
}

void ArchiveReader::walkEntry(const JsonValue& entry, std::u16string_view name,
                              std::size_t depth, Walk& walk) {
  EntryFields fields(entry);
  const JsonValue& target = followLink(entry, fields, walk.chain);
  const JsonValue* files = directoryTable(fields);
  const std::u16string& relativePath = walk.relativePath;
  static const std::u16string kNoSource;
  if (files == nullptr) {
    if (!fields.isUnpacked()) {
      walk.consumer.take({EntryKind::File, relativePath, name, depth,
                          dataRange(fields), kNoSource, &target});
      return;
    }
    // The source is looked up under the path being written, which for a
    // link is the link's own path.
    const std::u16string source =
        path::native.appendPath(unpackedDirectory_, relativePath);
    walk.consumer.take({EntryKind::UnpackedFile,
                        relativePath,
                        name,
                        depth,
                        {},
                        source,
                        &target});
    return;
  }
  walk.consumer.take({EntryKind::Directory,
                      relativePath,
                      name,
                      depth,
                      {},
                      kNoSource,
                      nullptr});
  // The chain goes along into the members of a directory reached through a
  // link, so that a link below that leads back to it fails instead of
  // nesting without end.
  ChainScope scope(walk.chain, &target != &entry ? &target : nullptr);
  walkDirectory(*files, depth, walk);
}

DataRange ArchiveReader::dataRange(const EntryFields& file) const {
  std::uint64_t size = readNumericField(file.size);
  std::uint64_t offset = readNumericField(file.offset);
  // The offset and then the size are each compared with what remains of
  // the data area.
  if (dataAreaBase_ > archiveSize_) {
    throw std::runtime_error(kOutsideArchive);
  }
  const std::uint64_t dataAreaSize = archiveSize_ - dataAreaBase_;
  if (offset > dataAreaSize || size > dataAreaSize - offset) {
    throw std::runtime_error(kOutsideArchive);
  }
  std::uint64_t position = dataAreaBase_ + offset;
  if (position >
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw std::runtime_error(kCannotSeek);
  }
  return {position, size};
}

FoundFile ArchiveReader::find(const std::vector<std::u16string>& names) {
  if (names.empty()) {
    throw std::runtime_error(kIsDirectory);
  }
  Search search{names, {}, {}};
  const JsonValue* entry = findBelow(*rootTable_, 0, search);
  if (entry == nullptr) {
    throw std::runtime_error(search.foundDirectory ? kIsDirectory
                                                   : kNoSuchEntry);
  }
  const EntryFields fields(*entry);
  if (!fields.isUnpacked()) {
    return {EntryKind::File, dataRange(fields), {}};
  }
  std::u16string relativePath;
  for (const std::u16string& name : names) {
    relativePath = path::native.appendPath(relativePath, name);
  }
  return {EntryKind::UnpackedFile,
          {},
          path::native.appendPath(unpackedDirectory_, relativePath)};
}

const JsonValue* ArchiveReader::findBelow(const JsonValue& table,
                                          std::size_t depth, Search& search) {
  const std::u16string& name = search.names[depth];
  checkEntryName(name);
  const bool last = depth + 1 == search.names.size();
  // Several names may land on one path on disk: the one that extraction
  // writes last, so the last in key order, is what stands there.
  const std::span<const JsonMember> members = table.members();
  for (auto member = members.rbegin(); member != members.rend(); ++member) {
    const auto& [key, entry] = *member;
    if (!platform::sameNativeName(key, name)) {
      continue;
    }
    EntryFields fields(entry);
    const JsonValue& target = followLink(entry, fields, search.chain);
    if (last) {
      search.foundDirectory = fields.files != nullptr;
      return search.foundDirectory ? nullptr : &target;
    }
    const JsonValue* files = directoryTable(fields);
    // Links can lead many names to one directory: each is searched once
    // at each depth, so that no archive makes the search exponential.
    if (files == nullptr || !search.searched.emplace(files, depth).second) {
      continue;
    }
    ChainScope scope(search.chain, &target != &entry ? &target : nullptr);
    if (const JsonValue* found = findBelow(*files, depth + 1, search)) {
      return found;
    }
    if (search.foundDirectory) {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace quarrow
