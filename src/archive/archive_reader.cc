/*
 * Opens an archive, reads its fixed prefix and header frame, strictly decodes the header text as
 * UTF-8, parses it as JSON and keeps its "files" table as the root for later walks. readHeader
 * runs readFrameText, decodeHeader, takeHeader and findUnpackedDirectory in that order.
 * readFrameText sets archiveSize_ and dataAreaBase_, which the data-range checks rely on.
 * checkHeaderText reuses takeHeader and walk on text held in memory, with no file and a data area
 * starting at zero.
 */
#include "archive/archive_reader.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "archive/header_check.h"
#include "archive/header_frame.h"
#include "json/json_parser.h"
#include "platform/filesystem_error.h"
#include "platform/path.h"
#include "text/utf.h"

namespace quarrow {
namespace {

constexpr char kCannotOpen[] = "Cannot open ASAR archive";
constexpr char kNotUtf8[] = "ASAR header is not valid UTF-8";
constexpr char kNoFilesTable[] = "ASAR has no files table";

// Takes nothing: checking a header needs no consumer of its own.
class Discard : public ArchiveConsumer {
 public:
  void take(const ArchiveItem&) override {}
};

std::u16string decodeHeader(std::string_view bytes) {
  std::optional<std::u16string> text = decodeUtf8Strict(bytes);
  if (!text) {
    throw std::runtime_error(kNotUtf8);
  }
  return std::move(*text);
}

}  // namespace

ArchiveReader::ArchiveReader(const std::u16string& archivePath)
    : archivePath_(absolute(archivePath)) {}

std::string ArchiveReader::readHeaderText() {
  std::string bytes = readFrameText();
  // The decoded text is thrown away: decoding only makes invalid UTF-8 throw as readHeader would,
  // while the caller gets the stored bytes.
  decodeHeader(bytes);
  return bytes;
}

std::string ArchiveReader::readFrameText() {
  if (!archive_.open(archivePath_)) {
    throw std::runtime_error(kCannotOpen);
  }
  // A size that cannot be measured leaves nothing readable.
  std::optional<std::uint64_t> size = archive_.size();
  if (!size) {
    throw std::runtime_error(kUnexpectedEndOfArchive);
  }
  archiveSize_ = *size;

  unsigned char prefix[kPrefixSize];
  if (archive_.readAt(0, prefix, kPrefixSize) != kPrefixSize) {
    throw std::runtime_error(kUnexpectedEndOfArchive);
  }
  // checkPrefix keeps kPrefixSize + frameSize within archiveSize_, so dataAreaBase_ never passes
  // archiveSize_ here; a frameSize of 100 puts the data area at byte 108.
  std::uint32_t frameSize = checkPrefix(prefix, archiveSize_);
  dataAreaBase_ = std::uint64_t{frameSize} + kPrefixSize;

  // Only the frame fields and the text are read: the rest of the frame is
  // never looked at, and the size test above has shown that it is there.
  unsigned char fields[kFrameFieldsSize];
  if (archive_.readAt(kPrefixSize, fields, kFrameFieldsSize) !=
      kFrameFieldsSize) {
    throw std::runtime_error(kUnexpectedEndOfArchive);
  }
  // checkFrameFields keeps kFrameFieldsSize + textLength within frameSize, so the text read from
  // byte 16 lies inside the frame.
  std::uint32_t textLength = checkFrameFields(fields, frameSize);
  std::string bytes(textLength, '\0');
  if (archive_.readAt(kPrefixSize + kFrameFieldsSize, bytes.data(),
                      textLength) != textLength) {
    throw std::runtime_error(kUnexpectedEndOfArchive);
  }
  return bytes;
}

void ArchiveReader::readHeader() {
  std::u16string text;
  {
    // The inner block destroys the raw bytes before parsing, so they are not held alongside the
    // document.
    std::string bytes = readFrameText();
    text = decodeHeader(bytes);
  }
  takeHeader(std::move(text), dataAreaBase_);
  findUnpackedDirectory();
}

void ArchiveReader::takeHeader(std::u16string text,
                               std::uint64_t dataAreaBase) {
  header_ = parseJsonDocument(std::move(text));
  rootTable_ = header_.root().findMember(u"files");
  if (rootTable_ == nullptr || rootTable_->kind() != JsonKind::Object) {
    throw std::runtime_error(kNoFilesTable);
  }
  dataAreaBase_ = dataAreaBase;
}

void ArchiveReader::findUnpackedDirectory() {
  // This path is kept even when it is not a directory, so unpacked sources then name a path that
  // does not exist as one.
  unpackedDirectory_ = archivePath_ + u".unpacked";
  if (isDirectory(unpackedDirectory_)) {
    return;
  }
  // A backup copy of an archive may still use the original's directory.
  if (path::native.pathsEqual(path::native.extension(archivePath_), u".bak")) {
    std::u16string candidate =
        path::native.removeExtension(archivePath_) + u".unpacked";
    if (isDirectory(candidate)) {
      unpackedDirectory_ = std::move(candidate);
    }
  }
}

void checkHeaderText(std::string_view text, std::uint64_t dataAreaSize) {
  ArchiveReader reader;
  reader.takeHeader(decodeHeader(text), 0);
  // With a base of 0, setting archiveSize_ here makes dataRange measure offsets and sizes against
  // dataAreaSize alone.
  reader.archiveSize_ = dataAreaSize;
  Discard discard;
  // Discard ignores every item, so only the walk's own checks run, and the first failure throws.
  reader.walk(discard);
}

}  // namespace quarrow
