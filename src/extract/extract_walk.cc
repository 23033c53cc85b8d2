// The walk that writes the archive's tree: directories, files and links.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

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

// File data moves through a buffer of this size, so memory does not grow
// with file size.
constexpr std::size_t kCopyChunkSize = std::size_t{1} << 20;

// Keeps a directory reached through links in the chain while its members
// are extracted.
class ChainScope {
 public:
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

bool isLink(const JsonValue& entry) {
  return entry.findMember(u"files") == nullptr &&
         entry.findMember(u"link") != nullptr;
}

// Whether a file entry's content comes from the unpacked-files directory.
bool isUnpacked(const JsonValue& entry) {
  const JsonValue* unpacked = entry.findMember(u"unpacked");
  return unpacked != nullptr && unpacked->kind() == JsonKind::Boolean &&
         unpacked->boolean();
}

void createDirectoriesOrThrow(DirectoryMemo& known,
                              const std::u16string& directory) {
  if (known.contains(directory)) {
    return;
  }
  if (platform::ErrorCode code = create_directories(directory); code != 0) {
    throw filesystem_error("create_directories", code, directory);
  }
  known.remember(directory);
}

}  // namespace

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
  const bool linked = isLink(entry);
  const JsonValue& target = linked ? followLinks(entry, chain) : entry;
  const JsonValue* files = target.findMember(u"files");
  if (files == nullptr) {
    extractFile(target, relativePath);
    return;
  }
  if (files->kind() != JsonKind::Object) {
    throw std::runtime_error(kInvalidDirectory);
  }
  if (visitor_ != nullptr) {
    (*visitor_)({WalkItem::Kind::Directory, relativePath});
  } else {
    createDirectoriesOrThrow(directories_,
                             path::appendPath(outputRoot_, relativePath));
  }
  if (!linked) {
    extractDirectory(*files, relativePath, chain);
    return;
  }
  // The chain goes along into the members, so that a link below that leads
  // back to this directory fails instead of nesting without end.
  ChainScope scope(chain, &target);
  extractDirectory(*files, relativePath, chain);
}

const JsonValue& ArchiveExtractor::followLinks(const JsonValue& link,
                                               const LinkChain& chain) {
  // Where a link ends never changes, so each is followed once: a long chain
  // of links costs linear time, not one walk down the chain per link. Any
  // target of a run that the chain holds would lead on to the directory the
  // run ended at, so testing that directory is the same as testing them all.
  auto ending = [&](const JsonValue* final) -> const JsonValue& {
    if (chain.contains(final)) {
      throw std::runtime_error(kCircularLink);
    }
    return *final;
  };
  if (auto known = linkEnds_.find(&link); known != linkEnds_.end()) {
    return ending(known->second);
  }
  std::vector<const JsonValue*> passed;
  std::unordered_set<const JsonValue*> seen;
  const JsonValue* current = &link;
  const JsonValue* final = nullptr;
  while (final == nullptr) {
    const JsonValue* text = current->findMember(u"link");
    if (text->kind() != JsonKind::String || text->text().empty()) {
      throw std::runtime_error(kInvalidLink);
    }
    const JsonValue& target = resolveLinkTarget(text->text());
    if (chain.contains(&target) || !seen.insert(&target).second) {
      throw std::runtime_error(kCircularLink);
    }
    if (auto known = linkEnds_.find(&target); known != linkEnds_.end()) {
      final = &ending(known->second);
    } else if (!isLink(target)) {
      final = &target;
    } else {
      passed.push_back(&target);
      current = &target;
    }
  }
  linkEnds_[&link] = final;
  for (const JsonValue* passedLink : passed) {
    linkEnds_[passedLink] = final;
  }
  return *final;
}

void ArchiveExtractor::extractFile(const JsonValue& entry,
                                   const std::u16string& relativePath) {
  if (visitor_ != nullptr) {
    listFile(entry, relativePath);
    return;
  }
  std::u16string outputPath = path::appendPath(outputRoot_, relativePath);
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
  platform::CopyResult copied =
      copy_file(source, outputPath, archive_.identity());
  if (copied.targetIsProtected) {
    throw std::runtime_error(kCannotCreate);
  }
  if (copied.code != 0) {
    throw filesystem_error("copy_file", copied.code, source, outputPath);
  }
}

void ArchiveExtractor::listFile(const JsonValue& entry,
                                const std::u16string& relativePath) {
  if (isUnpacked(entry)) {
    std::u16string source = path::appendPath(unpackedDirectory_, relativePath);
    (*visitor_)(
        {WalkItem::Kind::UnpackedFile, relativePath, 0, 0, &source, &entry});
    return;
  }
  std::uint64_t size = 0;
  std::uint64_t position = dataPosition(entry, size);
  (*visitor_)(
      {WalkItem::Kind::File, relativePath, position, size, nullptr, &entry});
}

std::uint64_t ArchiveExtractor::dataPosition(const JsonValue& entry,
                                             std::uint64_t& size) const {
  size = readNumericField(entry.findMember(u"size"));
  std::uint64_t offset = readNumericField(entry.findMember(u"offset"));
  // Each test leans on the one before it, so no difference can wrap.
  if (dataAreaBase_ > archiveSize_ || offset > archiveSize_ - dataAreaBase_ ||
      size > archiveSize_ - dataAreaBase_ - offset) {
    throw std::runtime_error(kOutsideArchive);
  }
  std::uint64_t position = dataAreaBase_ + offset;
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

  // An empty file that can be made in one step needs no open file at all.
  if (size == 0 && platform::createEmptyFile(outputPath)) {
    return;
  }
  platform::OutputFile output;
  if (!output.create(outputPath, archive_.identity())) {
    throw std::runtime_error(kCannotCreate);
  }
  if (!copyBuffer_) {
    // Not filled: pages the fast path never touches cost no memory.
    copyBuffer_ = std::make_unique_for_overwrite<char[]>(kCopyChunkSize);
  }
  for (std::uint64_t remaining = size; remaining > 0;) {
    auto chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(kCopyChunkSize, remaining));
    // The fast path moves the chunk, or leaves no trace of it; then the
    // whole chunk is read and written again here, and meets its failure at
    // the step and with the message it always would.
    if (!output.copyFrom(archive_, position, chunk, copyBuffer_.get(),
                         kCopyChunkSize)) {
      if (archive_.readAt(position, copyBuffer_.get(), chunk) != chunk) {
        throw std::runtime_error(kUnexpectedEnd);
      }
      if (!output.write(copyBuffer_.get(), chunk)) {
        throw std::runtime_error(kCannotWrite);
      }
    }
    position += chunk;
    remaining -= chunk;
  }
  // A file whose last bytes never reached the disk is no extracted file.
  if (!output.close()) {
    throw std::runtime_error(kCannotWrite);
  }
}

void ArchiveExtractor::readFile(
    const std::vector<std::u16string>& names,
    const std::function<void(const char*, std::size_t)>& sink) {
  const JsonValue* table = &readHeader();
  const JsonValue* entry = nullptr;
  std::u16string relativePath;
  const LinkChain noChain;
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
    if (isLink(*entry)) {
      entry = &followLinks(*entry, noChain);
    }
    relativePath = path::appendPath(relativePath, name);
  }
  if (entry == nullptr || entry->findMember(u"files") != nullptr) {
    throw std::runtime_error(kIsDirectory);
  }

  if (isUnpacked(*entry)) {
    std::u16string source = path::appendPath(unpackedDirectory_, relativePath);
    platform::InputFile file;
    if (platform::ErrorCode code = file.openRegular(source); code != 0) {
      throw filesystem_error("open", code, source);
    }
    std::optional<std::uint64_t> size = file.size();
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
  auto buffer = std::make_unique_for_overwrite<char[]>(kCopyChunkSize);
  for (std::uint64_t remaining = size; remaining > 0;) {
    auto chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(kCopyChunkSize, remaining));
    if (file.readAt(position, buffer.get(), chunk) != chunk) {
      throw std::runtime_error(kUnexpectedEnd);
    }
    sink(buffer.get(), chunk);
    position += chunk;
    remaining -= chunk;
  }
}

}  // namespace quarrow
