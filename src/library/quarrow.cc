// The public interface: the walk's failures become quarrow::Error, and the
// walk's items become entries.

#include "quarrow/quarrow.h"

#include "archive/archive_extractor.h"
#include "library/call_boundary.h"
#include "platform/fs.h"

namespace quarrow {
namespace {

using library::callBack;
using library::throwingErrors;

EntryKind entryKind(WalkItem::Kind kind) {
  switch (kind) {
  case WalkItem::Kind::Directory:
    return EntryKind::Directory;
  case WalkItem::Kind::File:
    return EntryKind::File;
  case WalkItem::Kind::UnpackedFile:
    break;
  }
  return EntryKind::UnpackedFile;
}

}  // namespace

Error::Error(ErrorKind kind, std::error_code code, const std::string& message)
    : std::runtime_error(message), kind_(kind), code_(code) {}

ErrorKind Error::kind() const noexcept {
  return kind_;
}

std::error_code Error::code() const noexcept {
  return code_;
}

void extractArchive(const std::filesystem::path& archive,
                    const std::filesystem::path& output) {
  throwingErrors([&] {
    ArchiveExtractor extractor(platform::fromNativePath(archive),
                               platform::fromNativePath(output));
    extractor.run();
  });
}

void listArchive(const std::filesystem::path& archive,
                 const std::function<void(const Entry&)>& visit) {
  throwingErrors([&] {
    ArchiveExtractor extractor(platform::fromNativePath(archive), u"");
    extractor.list([&](const WalkItem& item) {
      Entry entry{platform::toNativePath(item.relativePath),
                  entryKind(item.kind), item.position, item.size,
                  item.source != nullptr ? platform::toNativePath(*item.source)
                                         : std::filesystem::path()};
      callBack(visit, entry);
    });
  });
}

std::string_view version() {
  return QUARROW_VERSION_STRING;
}

}  // namespace quarrow
