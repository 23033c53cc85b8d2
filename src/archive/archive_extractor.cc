/*
 * Reads and checks an archive's header for extraction and listing. readHeaderText opens the file,
 * checks the prefix and frame fields against the measured size, reads exactly the text and decodes
 * it strictly. readHeader parses that text into header_, requires an object "files" member, fixes
 * where file data starts and picks the unpacked-files directory. run() and list() share this path;
 * run() then creates the output root, while list() sets visitor_ instead.
 */
#include "archive/archive_extractor.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "archive/header_frame.h"
#include "extract/file_system.h"
#include "json/json_parser.h"
#include "platform/path.h"
#include "text/utf.h"

namespace quarrow {
namespace {

constexpr char kCannotOpen[] = "Cannot open ASAR archive";
constexpr char kUnexpectedEnd[] = "Unexpected end of ASAR archive";
constexpr char kNotUtf8[] = "ASAR header is not valid UTF-8";
constexpr char kNoFilesTable[] = "ASAR has no files table";

}  // namespace

ArchiveExtractor::ArchiveExtractor(const std::u16string& archivePath,
                                   const std::u16string& outputPath)
    : archivePath_(absolute(archivePath)), outputRoot_(absolute(outputPath)) {}

void ArchiveExtractor::run() {
  // The whole header is checked before the output root is made, so a bad header leaves nothing on
  // disk.
  const JsonValue& rootTable = readHeader();
  throwIfFailed("create_directories", platform::createDirectories(outputRoot_),
                outputRoot_);
  LinkChain chain;
  extractDirectory(rootTable, std::u16string(), chain);
}

void ArchiveExtractor::list(const WalkVisitor& visit) {
  const JsonValue& rootTable = readHeader();
  visitor_ = &visit;
  LinkChain chain;
  extractDirectory(rootTable, std::u16string(), chain);
}

const JsonValue& ArchiveExtractor::readHeader() {
  std::uint32_t frameSize = 0;
  {
    std::u16string text = readHeaderText(frameSize);
    header_ = parseJsonDocument(std::move(text));
  }
  const JsonValue* rootTable = header_.root().findMember(u"files");
  if (rootTable == nullptr || rootTable->kind() != JsonKind::Object) {
    throw std::runtime_error(kNoFilesTable);
  }
  // File offsets count from the first byte after the frame: a frame of 100 bytes puts offset 0 at
  // 100 + kPrefixSize.
  dataAreaBase_ = std::uint64_t{frameSize} + kPrefixSize;
  findUnpackedDirectory();
  return *rootTable;
}

std::u16string ArchiveExtractor::readHeaderText(std::uint32_t& frameSize) {
  if (!archive_.open(archivePath_)) {
    throw std::runtime_error(kCannotOpen);
  }
  // A size that cannot be measured leaves nothing readable.
  std::optional<std::uint64_t> size = archive_.size();
  if (!size) {
    throw std::runtime_error(kUnexpectedEnd);
  }
  archiveSize_ = *size;

  unsigned char prefix[kPrefixSize];
  // A short prefix gets the same message as an unmeasurable size.
  if (archive_.readAt(0, prefix, kPrefixSize) != kPrefixSize) {
    throw std::runtime_error(kUnexpectedEnd);
  }
  // The archive's size is passed in so that a frame running past the end is refused before any of
  // it is read.
  frameSize = checkPrefix(prefix, archiveSize_);

  // Only the frame fields and the text are read: the rest of the frame is
  // never looked at, and the size test above has shown that it is there.
  unsigned char fields[kFrameFieldsSize];
  if (archive_.readAt(kPrefixSize, fields, kFrameFieldsSize) !=
      kFrameFieldsSize) {
    throw std::runtime_error(kUnexpectedEnd);
  }
  std::uint32_t textLength = checkFrameFields(fields, frameSize);
  // checkFrameFields has already bounded textLength by the frame, which the size check showed lies
  // inside the file.
  std::string bytes(textLength, '\0');
  if (archive_.readAt(kPrefixSize + kFrameFieldsSize, bytes.data(),
                      textLength) != textLength) {
    throw std::runtime_error(kUnexpectedEnd);
  }
  std::optional<std::u16string> text = decodeUtf8Strict(bytes);
  if (!text) {
    throw std::runtime_error(kNotUtf8);
  }
  return std::move(*text);
}

void ArchiveExtractor::findUnpackedDirectory() {
  // For example, /a/app.asar uses /a/app.asar.unpacked; app.asar.bak falls back to
  // app.asar.unpacked. If neither exists, the first name is kept.
  unpackedDirectory_ = archivePath_ + u".unpacked";
  if (isDirectory(unpackedDirectory_)) {
    return;
  }
  // A backup copy of an archive may still use the original's directory.
  if (path::pathsEqual(path::extension(archivePath_), u".bak")) {
    std::u16string candidate =
        path::removeExtension(archivePath_) + u".unpacked";
    if (isDirectory(candidate)) {
      unpackedDirectory_ = std::move(candidate);
    }
  }
}

}  // namespace quarrow
