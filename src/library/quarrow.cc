// The public interface: extraction, and the listing of what it would write.

#include "quarrow/quarrow.h"

#include "archive/archive_reader.h"
#include "extract/archive_extractor.h"
#include "library/call_boundary.h"
#include "platform/file_system.h"

namespace quarrow {
namespace {

using library::callBack;
using library::throwingErrors;

// Hands each item to the caller as an Entry.
class Lister : public ArchiveConsumer {
 public:
  // Keeps only a reference to `visit`, so the lister must not outlive the caller's callback;
  // listArchive builds it on the stack for a single walk.
  explicit Lister(const std::function<void(const Entry&)>& visit)
      : visit_(visit) {}

  void take(const ArchiveItem& item) override {
    // The unpacked source path is filled only for UnpackedFile entries; every other kind gets an
    // empty path.
    Entry entry{platform::toNativePath(item.relativePath), item.kind,
                item.data.position, item.data.size,
                item.kind == EntryKind::UnpackedFile
                    ? platform::toNativePath(item.unpackedSource)
                    : std::filesystem::path()};
    // Going through callBack lets an exception from `visit` pass reader.walk untouched and reach
    // the caller as it was thrown.
    callBack(visit_, entry);
  }

 private:
  const std::function<void(const Entry&)>& visit_;
};

}  // namespace

// The message becomes what(); kind and code let callers tell file system failures from archive
// ones.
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
  // Any failure while extracting reaches the caller as Error.
  throwingErrors([&] {
    ArchiveExtractor extractor(platform::fromNativePath(archive),
                               platform::fromNativePath(output));
    extractor.run();
  });
}

void listArchive(const std::filesystem::path& archive,
                 const std::function<void(const Entry&)>& visit) {
  throwingErrors([&] {
    ArchiveReader reader(platform::fromNativePath(archive));
    // The header is loaded before walk visits the items it lists.
    reader.readHeader();
    Lister lister(visit);
    reader.walk(lister);
  });
}

std::string readHeader(const std::filesystem::path& archive) {
  std::string text;
  throwingErrors([&] {
    ArchiveReader reader(platform::fromNativePath(archive));
    // Returns the header's text as stored; a failure throws instead of returning an empty string.
    text = reader.readHeaderText();
  });
  return text;
}

std::string_view version() {
  return QUARROW_VERSION_STRING;
}

}  // namespace quarrow
