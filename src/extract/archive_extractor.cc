// The writer of extraction: directories, files from the data area and
// copies of unpacked files, in the order the reader hands them over. Each is
// made by its own name inside its parent, held open, where the platform
// holds directories; otherwise by its absolute path.

#include "extract/archive_extractor.h"

#include <optional>
#include <stdexcept>

#include "platform/filesystem_error.h"
#include "platform/path.h"

namespace quarrow {
namespace {

constexpr char kCannotCreate[] = "Cannot create an extracted file";
constexpr char kCannotWrite[] = "Cannot write an extracted file";

}  // namespace

ArchiveExtractor::ArchiveExtractor(const std::u16string& archivePath,
                                   const std::u16string& outputPath)
    : reader_(archivePath), outputRoot_(absolute(outputPath)) {}

void ArchiveExtractor::run() {
  reader_.readHeader();
  throwIfFailed("create_directories", platform::createDirectories(outputRoot_),
                outputRoot_);
  branch_.push(platform::holdDirectory(outputRoot_));
  reader_.walk(*this);
  branch_.cutTo(0);
}

std::u16string ArchiveExtractor::outputPath(const ArchiveItem& item) const {
  return path::native.appendPath(outputRoot_, item.relativePath);
}

void ArchiveExtractor::take(const ArchiveItem& item) {
  // The walk has left the directories below the item's parent. The parent
  // itself was handed before its members and made then, so nothing here
  // makes it again.
  branch_.cutTo(item.depth);
  const platform::DirectoryHandle parent = branch_.top();
  switch (item.kind) {
  case EntryKind::Directory:
    extractDirectory(item, parent);
    break;
  case EntryKind::File:
    copyFromDataArea(item, parent);
    break;
  case EntryKind::UnpackedFile:
    copyUnpacked(item, parent);
    break;
  }
}

void ArchiveExtractor::extractDirectory(const ArchiveItem& item,
                                        platform::DirectoryHandle parent) {
  if (parent != platform::kNoDirectory && !branch_.full()) {
    platform::DirectoryStep step = platform::makeDirectoryIn(parent, item.name);
    if (step.code != 0) {
      throwIfFailed("create_directories", step.code, outputPath(item));
    }
    branch_.push(step.held);
    return;
  }
  const std::u16string directory = outputPath(item);
  throwIfFailed("create_directories", platform::createDirectories(directory),
                directory);
  branch_.push(platform::kNoDirectory);
}

void ArchiveExtractor::copyFromDataArea(const ArchiveItem& item,
                                        platform::DirectoryHandle parent) {
  const platform::InputFile& archive = reader_.archive();
  const bool created = parent != platform::kNoDirectory
                           ? output_.create(parent, item.name,
                                            archive.identity(), item.data.size)
                           : output_.create(outputPath(item),
                                            archive.identity(), item.data.size);
  if (!created) {
    throw std::runtime_error(kCannotCreate);
  }
  switch (output_.copyFrom(archive, item.data.position, item.data.size)) {
  case platform::CopyOutcome::Copied:
    break;
  case platform::CopyOutcome::SourceEnded:
    throw std::runtime_error(kUnexpectedEndOfArchive);
  case platform::CopyOutcome::WriteFailed:
    throw std::runtime_error(kCannotWrite);
  }
  // A file whose last bytes never reached the disk is no extracted file.
  if (!output_.close()) {
    throw std::runtime_error(kCannotWrite);
  }
}

void ArchiveExtractor::copyUnpacked(const ArchiveItem& item,
                                    platform::DirectoryHandle parent) {
  const platform::FileIdentity& archive = reader_.archive().identity();
  const bool held = parent != platform::kNoDirectory;
  const std::u16string pathTarget = held ? std::u16string() : outputPath(item);
  // A copy must never land on the archive, whatever path reaches it. The
  // copy judges the target it opens once more.
  if (std::optional<platform::FileIdentity> target =
          held ? platform::identityOf(parent, item.name)
               : platform::identityOf(pathTarget);
      target && *target == archive) {
    throw std::runtime_error(kCannotCreate);
  }
  platform::CopyResult copied =
      held ? platform::copyFile(item.unpackedSource, parent, item.name, archive)
           : platform::copyFile(item.unpackedSource, pathTarget, archive);
  if (copied.targetIsProtected) {
    throw std::runtime_error(kCannotCreate);
  }
  if (copied.code != 0) {
    throwIfFailed("copy_file", copied.code, item.unpackedSource,
                  held ? outputPath(item) : pathTarget);
  }
}

}  // namespace quarrow
