// The inspecting calls: integrity records checked against the data, and the
// bytes of one file. Apart from extraction, so that a program that only
// extracts links no hashing.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "archive/archive_reader.h"
#include "library/call_boundary.h"
#include "platform/file_system.h"
#include "platform/filesystem_error.h"
#include "quarrow/quarrow.h"
#include "verify/integrity.h"

namespace quarrow {
namespace {

using library::callBack;
using library::throwingErrors;

// Detail for an unpacked file whose size cannot be read or whose bytes run out before that size
// while being read.
constexpr char kUnpackedEnded[] = "Unexpected end of an unpacked file";

// The outcome for one file: a status, plus a text when something went wrong. Verified and NoRecord
// carry an empty detail.
struct Verdict {
  IntegrityStatus status;
  std::string detail;
};

// Hashes the `size` bytes of `file` from `position` and compares them with
// `record`.
Verdict compare(const IntegrityRecord& record, const platform::InputFile& file,
                std::uint64_t position, std::uint64_t size, char* buffer,
                const char* endedEarly) {
  // hasherFor is given the record and the byte count before any read, so the hasher is set up for
  // this record and size before the data streams in.
  ContentHasher hasher = hasherFor(record, size);
  // readChunks fills `buffer` piece by piece and passes each piece to the hasher in order. A false
  // return is reported as Unreadable with the caller's `endedEarly` text, not as a mismatch.
  if (!platform::readChunks(file, position, size, buffer,
                            [&](const char* data, std::size_t count) {
                              hasher.update(data, count);
                            })) {
    return {IntegrityStatus::Unreadable, endedEarly};
  }
  // The comparison runs only after all `size` bytes are hashed. On a mismatch, the detail text it
  // produced is passed on unchanged.
  Comparison comparison = compareContent(record, hasher, size);
  if (comparison.matches) {
    return {IntegrityStatus::Verified, {}};
  }
  return {IntegrityStatus::Differs, std::move(comparison.detail)};
}

// Judges each file that the reader hands over against its record.
class Verifier : public ArchiveConsumer {
 public:
  // One kCopyChunkSize buffer is allocated here and reused for every item the walk hands over.
  // make_unique_for_overwrite leaves it uninitialised because each read writes it first. `report_`
  // is kept by reference, so the function passed in must outlive the verifier, as it does in
  // verifyArchive.
  Verifier(const ArchiveReader& reader,
           const std::function<void(const IntegrityReport&)>& report)
      : reader_(reader),
        report_(report),
        buffer_(
            std::make_unique_for_overwrite<char[]>(platform::kCopyChunkSize)) {}

  // Directories hold no data and get no report. Every other item handed over gets exactly one
  // report through callBack.
  void take(const ArchiveItem& item) override {
    if (item.kind == EntryKind::Directory) {
      return;
    }
    Verdict verdict = judge(item);
    callBack(report_,
             IntegrityReport{platform::toNativePath(item.relativePath),
                             verdict.status, std::move(verdict.detail)});
  }

 private:
  // Checks run in this order. With no "integrity" member the result is NoRecord. If judgeRecord
  // rejects the member, the result is BadRecord with its reason. Otherwise the bytes are hashed.
  Verdict judge(const ArchiveItem& item) {
    const JsonValue* integrity = item.entry->findMember(u"integrity");
    if (integrity == nullptr) {
      return {IntegrityStatus::NoRecord, {}};
    }
    // judgeRecord yields either a usable record or a text saying why the member cannot be used.
    std::variant<IntegrityRecord, std::string> judged = judgeRecord(*integrity);
    if (auto* detail = std::get_if<std::string>(&judged)) {
      return {IntegrityStatus::BadRecord, std::move(*detail)};
    }
    const IntegrityRecord& record = std::get<IntegrityRecord>(judged);
    if (item.kind == EntryKind::File) {
      // Packed bytes are read from the archive itself, starting at the item's position and running
      // for its size.
      return compare(record, reader_.archive(), item.data.position,
                     item.data.size, buffer_.get(), kUnexpectedEndOfArchive);
    }
    // Any other item is read from its file on disk, from byte 0 to that file's size as it is now.
    platform::InputFile source;
    // An open failure becomes an Unreadable verdict carrying the filesystem_error text, instead of
    // a throw, so the walk goes on to the remaining items.
    if (platform::ErrorCode code = source.openRegular(item.unpackedSource);
        code != 0) {
      return {IntegrityStatus::Unreadable,
              filesystem_error("open", code, item.unpackedSource).what()};
    }
    std::optional<std::uint64_t> size = source.size();
    if (!size) {
      return {IntegrityStatus::Unreadable, kUnpackedEnded};
    }
    return compare(record, source, 0, *size, buffer_.get(), kUnpackedEnded);
  }

  const ArchiveReader& reader_;
  const std::function<void(const IntegrityReport&)>& report_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

void verifyArchive(const std::filesystem::path& archive,
                   const std::function<void(const IntegrityReport&)>& report) {
  throwingErrors([&] {
    // The header must be read before walk, so the reader knows the tree it hands to the verifier.
    ArchiveReader reader(platform::fromNativePath(archive));
    reader.readHeader();
    Verifier verifier(reader, report);
    reader.walk(verifier);
  });
}

void readFile(const std::filesystem::path& archive,
              const std::filesystem::path& path,
              const std::function<void(std::span<const std::byte>)>& sink) {
  throwingErrors([&] {
    ArchiveReader reader(platform::fromNativePath(archive));
    reader.readHeader();
    // A leading separator changes nothing: names count from the root table.
    std::vector<std::u16string> names;
    // relative_path drops any root. A trailing separator yields an empty element, and skipping it
    // makes "a/b/" the same as "a/b".
    for (const std::filesystem::path& name : path.relative_path()) {
      if (!name.empty()) {
        names.push_back(platform::fromNativePath(name));
      }
    }
    FoundFile file = reader.find(names);
    auto give = [&](const char* data, std::size_t size) {
      callBack(sink, std::as_bytes(std::span(data, size)));
    };
    auto buffer =
        std::make_unique_for_overwrite<char[]>(platform::kCopyChunkSize);
    // Packed bytes stream straight from the archive to `sink`; every other kind is read from its
    // unpacked file on disk.
    if (file.kind == EntryKind::File) {
      if (!platform::readChunks(reader.archive(), file.data.position,
                                file.data.size, buffer.get(), give)) {
        throw std::runtime_error(kUnexpectedEndOfArchive);
      }
      return;
    }
    platform::InputFile source;
    // throwIfFailed turns an open failure into an exception that names the unpacked file.
    throwIfFailed("open", source.openRegular(file.unpackedSource),
                  file.unpackedSource);
    std::optional<std::uint64_t> size = source.size();
    if (!size || !platform::readChunks(source, 0, *size, buffer.get(), give)) {
      throw std::runtime_error(kUnexpectedEndOfArchive);
    }
  });
}

}  // namespace quarrow
