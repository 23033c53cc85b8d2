// The public interface: the walk's failures become quarrow::Error, and the
// walk's items become entries.

#include "quarrow/quarrow.h"

#include <exception>
#include <utility>

#include "archive/archive_extractor.h"
#include "extract/file_system.h"
#include "platform/fs.h"

namespace quarrow {
namespace {

// Carries an exception of the caller's visitor through the walk untouched;
// it derives from nothing, so no handler on the way takes it.
struct VisitorFailure {
  std::exception_ptr failure;
};

// Runs `call` and turns every failure but the visitor's into an Error.
template <typename Call>
void throwingErrors(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const VisitorFailure& visitor) {
    std::rethrow_exception(visitor.failure);
  } catch (const filesystem_error& failure) {
    throw Error(ErrorKind::FileSystem, failure.code(), failure.what());
  } catch (const std::exception& failure) {
    throw Error(ErrorKind::Archive, {}, failure.what());
  }
}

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
      try {
        visit(entry);
      } catch (...) {
        throw VisitorFailure{std::current_exception()};
      }
    });
  });
}

std::string_view version() {
  return QUARROW_VERSION_STRING;
}

}  // namespace quarrow
