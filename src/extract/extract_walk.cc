// The walk that writes the archive's tree: directories, files and links.

#include <cstdint>
#include <limits>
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
  const JsonValue* target = &entry;
  if (linked) {
    target = linkEnd(entry);
    if (target == nullptr || chain.contains(target)) {
      throw std::runtime_error(kCircularLink);
    }
  }
  const JsonValue* files = target->findMember(u"files");
  if (files == nullptr) {
    extractFile(*target, relativePath);
    return;
  }
  if (files->kind() != JsonKind::Object) {
    throw std::runtime_error(kInvalidDirectory);
  }
  createDirectoriesOrThrow(directories_,
                           path::appendPath(outputRoot_, relativePath));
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
  for (const JsonValue* passedLink : passed) {
    linkEnds_.emplace(passedLink, end);
  }
  return end;
}

void ArchiveExtractor::extractFile(const JsonValue& entry,
                                   const std::u16string& relativePath) {
  std::u16string outputPath = path::appendPath(outputRoot_, relativePath);
  createDirectoriesOrThrow(directories_, path::parentPath(outputPath));

  const JsonValue* unpacked = entry.findMember(u"unpacked");
  if (unpacked == nullptr || unpacked->kind() != JsonKind::Boolean ||
      !unpacked->boolean()) {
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
      platform::copyFile(source, outputPath, archive_.identity());
  if (copied.targetIsProtected) {
    throw std::runtime_error(kCannotCreate);
  }
  throwIfFailed("copy_file", copied.code, source, outputPath);
}

void ArchiveExtractor::copyFromDataArea(const JsonValue& entry,
                                        const std::u16string& outputPath) {
  std::uint64_t size = readNumericField(entry.findMember(u"size"));
  std::uint64_t offset = readNumericField(entry.findMember(u"offset"));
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

  if (!output_.create(outputPath, archive_.identity(), size)) {
    throw std::runtime_error(kCannotCreate);
  }
  switch (output_.copyFrom(archive_, position, size)) {
  case platform::CopyOutcome::Copied:
    break;
  case platform::CopyOutcome::SourceEnded:
    throw std::runtime_error(kUnexpectedEnd);
  case platform::CopyOutcome::WriteFailed:
    throw std::runtime_error(kCannotWrite);
  }
  // A file whose last bytes never reached the disk is no extracted file.
  if (!output_.close()) {
    throw std::runtime_error(kCannotWrite);
  }
}

}  // namespace quarrow
