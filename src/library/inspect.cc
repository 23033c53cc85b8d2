// The inspecting calls: integrity records checked against the data, and the
// bytes of one file. Apart from extraction, so that a program that only
// extracts links no hashing.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "archive/archive_extractor.h"
#include "library/call_boundary.h"
#include "platform/fs.h"
#include "quarrow/quarrow.h"
#include "verify/integrity.h"

namespace quarrow {
namespace {

using library::callBack;
using library::throwingErrors;

// Used as the failure detail both when an unpacked file's size cannot be read and when its data
// ends before the comparison is done.
constexpr char kUnpackedEnded[] = "Unexpected end of an unpacked file";

// Data is hashed through a buffer of this size.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

struct Verdict {
  IntegrityStatus status;
  std::string detail;
};

// Feeds `size` bytes through `read` into `buffer`, in pieces of at most kPieceSize, and turns the
// comparison's outcome into a status. A short read becomes Unreadable with `endedEarly` as its
// detail, so the message names the archive or the unpacked file, whichever ran out.
Verdict compare(const IntegrityRecord& record, std::uint64_t size,
                const ContentReader& read, char* buffer,
                const char* endedEarly) {
  Comparison comparison =
      compareContent(record, size, read, buffer, kPieceSize);
  switch (comparison.outcome) {
  case Comparison::Outcome::Matches:
    return {IntegrityStatus::Verified, {}};
  case Comparison::Outcome::Differs:
    return {IntegrityStatus::Differs, std::move(comparison.detail)};
  case Comparison::Outcome::EndedEarly:
    break;
  }
  // Reached for EndedEarly, which leaves the switch without returning.
  return {IntegrityStatus::Unreadable, endedEarly};
}

// An entry without an "integrity" member gives NoRecord, and a record judgeRecord rejects gives
// BadRecord with its reason. A valid record is checked against the archive's bytes for a File
// item, and against the file at item.source for any other item.
Verdict judgeFile(const ArchiveExtractor& extractor, const WalkItem& item,
                  char* buffer) {
  const JsonValue* integrity = item.entry->findMember(u"integrity");
  if (integrity == nullptr) {
    return {IntegrityStatus::NoRecord, {}};
  }
  std::variant<IntegrityRecord, std::string> judged = judgeRecord(*integrity);
  if (auto* detail = std::get_if<std::string>(&judged)) {
    return {IntegrityStatus::BadRecord, std::move(*detail)};
  }
  const IntegrityRecord& record = std::get<IntegrityRecord>(judged);
  if (item.kind == WalkItem::Kind::File) {
    return compare(
        record, item.size,
        [&](std::uint64_t offset, char* into, std::size_t count) {
          // Offsets count from the start of the file's data, so they are shifted by the item's
          // position in the archive.
          return extractor.readArchive(item.position + offset, into, count);
        },
        buffer, "Unexpected end of ASAR archive");
  }
  platform::InputFile source;
  // A failed open becomes this file's verdict instead of an exception, so the walk goes on to the
  // remaining files.
  if (platform::ErrorCode code = source.openRegular(*item.source); code != 0) {
    return {IntegrityStatus::Unreadable,
            filesystem_error("open", code, *item.source).what()};
  }
  // The length compared is the file's current size on disk, not item.size.
  std::optional<std::uint64_t> size = source.size();
  if (!size) {
    return {IntegrityStatus::Unreadable, kUnpackedEnded};
  }
  return compare(
      record, *size,
      [&](std::uint64_t offset, char* into, std::size_t count) {
        return source.readAt(offset, into, count);
      },
      buffer, kUnpackedEnded);
}

}  // namespace

// Skips directories and reports every other item once, in the order list visits them. The
// extractor is given an empty output path because it only reads here.
void verifyArchive(const std::filesystem::path& archive,
                   const std::function<void(const IntegrityReport&)>& report) {
  throwingErrors([&] {
    ArchiveExtractor extractor(platform::fromNativePath(archive), u"");
    // A single uninitialised buffer, allocated once and reused for every file's comparison.
    auto buffer = std::make_unique_for_overwrite<char[]>(kPieceSize);
    extractor.list([&](const WalkItem& item) {
      if (item.kind == WalkItem::Kind::Directory) {
        return;
      }
      Verdict verdict = judgeFile(extractor, item, buffer.get());
      callBack(report,
               IntegrityReport{platform::toNativePath(item.relativePath),
                               verdict.status, std::move(verdict.detail)});
    });
  });
}

void readFile(const std::filesystem::path& archive,
              const std::filesystem::path& path,
              const std::function<void(std::span<const std::byte>)>& sink) {
  throwingErrors([&] {
    ArchiveExtractor extractor(platform::fromNativePath(archive), u"");
    // A leading separator changes nothing: names count from the root table.
    std::vector<std::u16string> names;
    // Empty components are skipped: a trailing separator yields one, so "app/lib/" gives {"app",
    // "lib"}.
    for (const std::filesystem::path& name : path.relative_path()) {
      if (!name.empty()) {
        names.push_back(platform::fromNativePath(name));
      }
    }
    extractor.readFile(names, [&](const char* data, std::size_t size) {
      callBack(sink, std::as_bytes(std::span(data, size)));
    });
  });
}

}  // namespace quarrow
