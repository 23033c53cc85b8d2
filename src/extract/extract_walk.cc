// The walk that writes the archive's tree: directories, files and links.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "archive/archive_extractor.h"
#include "archive/entry_rules.h"
#include "extract/file_system.h"
#include "platform/path.h"

namespace quarrow {
namespace {

constexpr char kInvalidDirectory[] = "Invalid ASAR directory";
constexpr char kInvalidLink[] = "Invalid ASAR link";
constexpr char kCircularLink[] = "Circular ASAR link";
constexpr char kOutsideArchive[] = "ASAR file data is outside the archive";
constexpr char kCannotSeek[] = "Cannot seek in ASAR archive";
constexpr char kCannotCreate[] = "Cannot create an extracted file";
constexpr char kCannotWrite[] = "Cannot write an extracted file";
constexpr char kUnexpectedEnd[] = "Unexpected end of ASAR archive";
constexpr char kNoSuchEntry[] = "ASAR entry does not exist";
constexpr char kIsDirectory[] = "ASAR entry is a directory";

// Keeps a directory reached through links in the chain while its members
// are extracted.
class ChainScope {
 public:
  // Adds the directory on construction and removes it in the destructor, so the chain is restored
  // whether extracting the members returns or throws.
  ChainScope(LinkChain& chain, const JsonValue* directory)
      : chain_(chain), directory_(directory) {
    chain_.add(directory_);
  }
  ~ChainScope() { chain_.remove(directory_); }
  ChainScope(const ChainScope&) = delete;
  ChainScope& operator=(const ChainScope&) = delete;

 private:
  LinkChain& chain_;
  const JsonValue* directory_;
};

// A "files" member makes an entry a directory even when it also has "link"; only entries without
// "files" and with a "link" member count as links.
bool isLink(const JsonValue& entry) {
  return entry.findMember(u"files") == nullptr &&
         entry.findMember(u"link") != nullptr;
}

// Whether a file entry's content comes from the unpacked-files directory.
bool isUnpacked(const JsonValue& entry) {
  // Only a Boolean true counts; a missing member, false or any other kind leaves the content in
  // the data area.
  const JsonValue* unpacked = entry.findMember(u"unpacked");
  return unpacked != nullptr && unpacked->kind() == JsonKind::Boolean &&
         unpacked->boolean();
}

// Skips the system call when the memo holds the directory exactly as written; only a successful
// creation is remembered, so a failed one is tried again, and throws again, the next time.
void createDirectoriesOrThrow(DirectoryMemo& known,
                              const std::u16string& directory) {
  if (known.contains(directory)) {
    return;
  }
  throwIfFailed("create_directories", platform::createDirectories(directory),
                directory);
  known.remember(directory);
}

}  // namespace

// Members are written in the table's order, and each name passes checkEntryName before its path is
// built, so a refused name throws before anything for it is written.
void ArchiveExtractor::extractDirectory(const JsonValue& table,
                                        const std::u16string& relativePath,
                                        LinkChain& chain) {
  for (const auto& [name, entry] : table.members()) {
    checkEntryName(name);
    extractEntry(entry, path::appendPath(relativePath, name), chain);
  }
}

void ArchiveExtractor::extractEntry(const JsonValue& entry,
                                    const std::u16string& relativePath,
                                    LinkChain& chain) {
  // A link is replaced by its end before anything is written, but relativePath stays the link's
  // own, so the end's content appears under the link's name.
  const bool linked = isLink(entry);
  const JsonValue* target = &entry;
  if (linked) {
    target = linkEnd(entry);
    // A null end is a ring of links; an end already in the chain is a directory that a link inside
    // it leads back to.
    if (target == nullptr || chain.contains(target)) {
      throw std::runtime_error(kCircularLink);
    }
  }
  // Without a "files" member the end is written as a file; with one that is not an object, the
  // entry is refused.
  const JsonValue* files = target->findMember(u"files");
  if (files == nullptr) {
    extractFile(*target, relativePath);
    return;
  }
  if (files->kind() != JsonKind::Object) {
    throw std::runtime_error(kInvalidDirectory);
  }
  // With a visitor set, the walk only reports items and creates nothing; otherwise the directory
  // is made under outputRoot_, even when it has no members.
  if (visitor_ != nullptr) {
    (*visitor_)({WalkItem::Kind::Directory, relativePath});
  } else {
    createDirectoriesOrThrow(directories_,
                             path::appendPath(outputRoot_, relativePath));
  }
  // A directory reached without a link stays out of the chain: the header's own nesting is finite,
  // and only links can lead back up.
  if (!linked) {
    extractDirectory(*files, relativePath, chain);
    return;
  }
  // The chain goes along into the members, so that a link below that leads
  // back to this directory fails instead of nesting without end.
  ChainScope scope(chain, target);
  extractDirectory(*files, relativePath, chain);
}

const JsonValue* ArchiveExtractor::linkEnd(const JsonValue& link) {
  // Where a link ends never changes, so each link is followed once and a
  // chain of links costs linear time.
  if (auto known = linkEnds_.find(&link); known != linkEnds_.end()) {
    return known->second;
  }
  std::unordered_set<const JsonValue*> passed{&link};
  const JsonValue* current = &link;
  const JsonValue* end = nullptr;
  for (;;) {
    const JsonValue* text = current->findMember(u"link");
    if (text->kind() != JsonKind::String || text->text().empty()) {
      throw std::runtime_error(kInvalidLink);
    }
    const JsonValue& target = resolveLinkTarget(text->text());
    if (auto known = linkEnds_.find(&target); known != linkEnds_.end()) {
      end = known->second;
      break;
    }
    if (!isLink(target)) {
      end = &target;
      break;
    }
    if (!passed.insert(&target).second) {
      break;  // The links form a ring and have no end.
    }
    current = &target;
  }
  // Once the map holds a ring's links, a later link that reaches any of them stops at the lookup
  // above with null, without following the ring again.
  for (const JsonValue* passedLink : passed) {
    linkEnds_.emplace(passedLink, end);
  }
  return end;
}

void ArchiveExtractor::extractFile(const JsonValue& entry,
                                   const std::u16string& relativePath) {
  if (visitor_ != nullptr) {
    listFile(entry, relativePath);
    return;
  }
  std::u16string outputPath = path::appendPath(outputRoot_, relativePath);
  // Every file's parent is created, or found in the memo, before writing; after its directory
  // entry was handled, this costs no system call.
  createDirectoriesOrThrow(directories_, path::parentPath(outputPath));

  if (!isUnpacked(entry)) {
    copyFromDataArea(entry, outputPath);
    return;
  }
  // The source is looked up under the path being written, which for a link
  // is the link's own path.
  std::u16string source = path::appendPath(unpackedDirectory_, relativePath);
  // A copy must never land on the archive, whatever path reaches it. The
  // copy judges the target it opens once more.
  if (std::optional<platform::FileIdentity> target =
          platform::identityOf(outputPath);
      target && *target == archive_.identity()) {
    throw std::runtime_error(kCannotCreate);
  }
  // The archive's identity goes along so the copy can refuse the archive as its target;
  // targetIsProtected reports that case.
  platform::CopyResult copied =
      platform::copyFile(source, outputPath, archive_.identity());
  if (copied.targetIsProtected) {
    throw std::runtime_error(kCannotCreate);
  }
  throwIfFailed("copy_file", copied.code, source, outputPath);
}

void ArchiveExtractor::listFile(const JsonValue& entry,
                                const std::u16string& relativePath) {
  // source is a local, so its pointer is valid only during the visitor call; position and size
  // stay zero because the content lies outside the archive.
  if (isUnpacked(entry)) {
    std::u16string source = path::appendPath(unpackedDirectory_, relativePath);
    (*visitor_)(
        {WalkItem::Kind::UnpackedFile, relativePath, 0, 0, &source, &entry});
    return;
  }
  // dataPosition checks the range, so listing an entry whose data lies outside the archive throws
  // just as extracting it would.
  std::uint64_t size = 0;
  std::uint64_t position = dataPosition(entry, size);
  (*visitor_)(
      {WalkItem::Kind::File, relativePath, position, size, nullptr, &entry});
}

std::uint64_t ArchiveExtractor::dataPosition(const JsonValue& entry,
                                             std::uint64_t& size) const {
  size = readNumericField(entry.findMember(u"size"));
  std::uint64_t offset = readNumericField(entry.findMember(u"offset"));
  // The offset and then the size are each compared with what remains of
  // the data area.
  if (dataAreaBase_ > archiveSize_) {
    throw std::runtime_error(kOutsideArchive);
  }
  const std::uint64_t dataAreaSize = archiveSize_ - dataAreaBase_;
  // Comparing with what remains avoids the overflow offset + size could hit. Example: archive 1000
  // bytes, base 200, area 800; offset 700 with size 150 fails since 150 exceeds 100, while size
  // 100 passes.
  if (offset > dataAreaSize || size > dataAreaSize - offset) {
    throw std::runtime_error(kOutsideArchive);
  }
  std::uint64_t position = dataAreaBase_ + offset;
  // The position must fit a signed 64-bit file offset to be read at.
  if (position >
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw std::runtime_error(kCannotSeek);
  }
  return position;
}

void ArchiveExtractor::copyFromDataArea(const JsonValue& entry,
                                        const std::u16string& outputPath) {
  std::uint64_t size = 0;
  std::uint64_t position = dataPosition(entry, size);

  // create gets the archive's identity and the full size; a false result ends the run before any
  // byte is copied.
  if (!output_.create(outputPath, archive_.identity(), size)) {
    throw std::runtime_error(kCannotCreate);
  }
  switch (output_.copyFrom(archive_, position, size)) {
  case platform::CopyOutcome::Copied:
    break;
  case platform::CopyOutcome::SourceEnded:
    // The archive ended before the range that dataPosition accepted was fully read.
    throw std::runtime_error(kUnexpectedEnd);
  case platform::CopyOutcome::WriteFailed:
    throw std::runtime_error(kCannotWrite);
  }
  // A file whose last bytes never reached the disk is no extracted file.
  if (!output_.close()) {
    throw std::runtime_error(kCannotWrite);
  }
}

void ArchiveExtractor::readFile(
    const std::vector<std::u16string>& names,
    const std::function<void(const char*, std::size_t)>& sink) {
  // Names are looked up one level at a time; between two names, the previous entry must be a
  // directory whose "files" is an object.
  const JsonValue* table = &readHeader();
  const JsonValue* entry = nullptr;
  std::u16string relativePath;
  for (const std::u16string& name : names) {
    if (entry != nullptr) {
      const JsonValue* files = entry->findMember(u"files");
      if (files == nullptr) {
        throw std::runtime_error(kNoSuchEntry);
      }
      if (files->kind() != JsonKind::Object) {
        throw std::runtime_error(kInvalidDirectory);
      }
      table = files;
    }
    checkEntryName(name);
    entry = table->findMember(name);
    if (entry == nullptr) {
      throw std::runtime_error(kNoSuchEntry);
    }
    // Links are followed at every level, intermediate ones too, so a path may pass through a
    // linked directory; no chain is kept because reading one file never nests.
    if (isLink(*entry)) {
      entry = linkEnd(*entry);
      if (entry == nullptr) {
        throw std::runtime_error(kCircularLink);
      }
    }
    // The path is built from the names as given, not from link ends, so an unpacked file reached
    // through a link is read from under the link's path.
    relativePath = path::appendPath(relativePath, name);
  }
  // An empty name list leaves entry null and is refused like a directory.
  if (entry == nullptr || entry->findMember(u"files") != nullptr) {
    throw std::runtime_error(kIsDirectory);
  }

  if (isUnpacked(*entry)) {
    std::u16string source = path::appendPath(unpackedDirectory_, relativePath);
    platform::InputFile file;
    throwIfFailed("open", file.openRegular(source), source);
    std::optional<std::uint64_t> size = file.size();
    // A size that cannot be read is treated like a file that ended early.
    if (!size) {
      throw std::runtime_error(kUnexpectedEnd);
    }
    streamData(file, 0, *size, sink);
    return;
  }
  std::uint64_t size = 0;
  std::uint64_t position = dataPosition(*entry, size);
  streamData(archive_, position, size, sink);
}

void ArchiveExtractor::streamData(
    const platform::InputFile& file, std::uint64_t position, std::uint64_t size,
    const std::function<void(const char*, std::size_t)>& sink) {
  auto buffer =
      std::make_unique_for_overwrite<char[]>(platform::kCopyChunkSize);
  // A zero size reads nothing and never calls sink. Otherwise each pass reads at most
  // kCopyChunkSize bytes: two and a half chunks take two full reads and one half read.
  for (std::uint64_t remaining = size; remaining > 0;) {
    auto chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(platform::kCopyChunkSize, remaining));
    // A short read means the file ended before size bytes; sink may already have received the
    // earlier chunks.
    if (file.readAt(position, buffer.get(), chunk) != chunk) {
      throw std::runtime_error(kUnexpectedEnd);
    }
    sink(buffer.get(), chunk);
    position += chunk;
    remaining -= chunk;
  }
}

}  // namespace quarrow
