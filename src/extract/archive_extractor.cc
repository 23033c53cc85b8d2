// The writer of extraction: directories, files from the data area and
// copies of unpacked files, in the order the reader hands them over.

#include "extract/archive_extractor.h"

#include <optional>
#include <stdexcept>

#include "platform/filesystem_error.h"
#include "platform/path.h"

namespace quarrow {
namespace {

constexpr char kCannotCreate[] = "Cannot create an extracted file";
constexpr char kCannotWrite[] = "Cannot write an extracted file";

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

ArchiveExtractor::ArchiveExtractor(const std::u16string& archivePath,
                                   const std::u16string& outputPath)
    : reader_(archivePath), outputRoot_(absolute(outputPath)) {}

void ArchiveExtractor::run() {
  reader_.readHeader();
  throwIfFailed("create_directories", platform::createDirectories(outputRoot_),
                outputRoot_);
  reader_.walk(*this);
}

void ArchiveExtractor::take(const ArchiveItem& item) {
  if (item.kind == EntryKind::Directory) {
    extractDirectory(item.relativePath);
  } else {
    extractEntry(item);
  }
}

void ArchiveExtractor::extractDirectory(const std::u16string& relativePath) {
  createDirectoriesOrThrow(directories_,
                           path::native.appendPath(outputRoot_, relativePath));
}

void ArchiveExtractor::extractEntry(const ArchiveItem& item) {
  std::u16string outputPath =
      path::native.appendPath(outputRoot_, item.relativePath);
  createDirectoriesOrThrow(directories_, path::native.parentPath(outputPath));
  if (item.kind == EntryKind::File) {
    copyFromDataArea(item.data, outputPath);
  } else {
    copyUnpacked(item.unpackedSource, outputPath);
  }
}

void ArchiveExtractor::copyFromDataArea(const DataRange& data,
                                        const std::u16string& outputPath) {
  const platform::InputFile& archive = reader_.archive();
  if (!output_.create(outputPath, archive.identity(), data.size)) {
    throw std::runtime_error(kCannotCreate);
  }
  switch (output_.copyFrom(archive, data.position, data.size)) {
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

void ArchiveExtractor::copyUnpacked(const std::u16string& source,
                                    const std::u16string& outputPath) {
  const platform::FileIdentity& archive = reader_.archive().identity();
  // A copy must never land on the archive, whatever path reaches it. The
  // copy judges the target it opens once more.
  if (std::optional<platform::FileIdentity> target =
          platform::identityOf(outputPath);
      target && *target == archive) {
    throw std::runtime_error(kCannotCreate);
  }
  platform::CopyResult copied = platform::copyFile(source, outputPath, archive);
  if (copied.targetIsProtected) {
    throw std::runtime_error(kCannotCreate);
  }
  throwIfFailed("copy_file", copied.code, source, outputPath);
}

}  // namespace quarrow
