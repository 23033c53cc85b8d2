#ifndef QUARROW_ARCHIVE_ARCHIVE_EXTRACTOR_H_
#define QUARROW_ARCHIVE_ARCHIVE_EXTRACTOR_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "extract/directory_memo.h"
#include "extract/link_chain.h"
#include "json/json_value.h"
#include "platform/fs.h"

namespace quarrow {

// A directory or file that extraction writes, as a listing reports it.
struct WalkItem {
  enum class Kind { Directory, File, UnpackedFile };
  Kind kind;
  const std::u16string& relativePath;
  // File: the archive position of its first byte, and its length.
  std::uint64_t position = 0;
  std::uint64_t size = 0;
  // UnpackedFile: the file it is copied from.
  const std::u16string* source = nullptr;
  // Files: the entry whose data they are, a link's target for a link.
  const JsonValue* entry = nullptr;
};
using WalkVisitor = std::function<void(const WalkItem&)>;

// One run: an archive and the directory it is extracted into.
class ArchiveExtractor {
 public:
  // Makes both paths absolute, archive first; opens and creates nothing.
  // Throws filesystem_error "absolute".
  ArchiveExtractor(const std::u16string& archivePath,
                   const std::u16string& outputPath);
  ArchiveExtractor(const ArchiveExtractor&) = delete;
  ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;

  // Reads and checks the header, then writes the whole tree. Throws on the
  // first failure; what was written before it stays. Call once.
  void run();
  // Reads and checks the header, then walks the tree as run() does with
  // every check that needs no file data, and calls `visit` where run() would
  // write a directory or a file. Writes nothing. Call instead of run().
  void list(const WalkVisitor& visit);
  // Reads and checks the header, then finds the file that run() would write
  // at the path made of `names`, checking the names and links on the way,
  // and hands its bytes to `sink` in pieces of at most 1 MiB. Throws "ASAR
  // entry does not exist" and "ASAR entry is a directory", or a failure of
  // extraction.
  void readFile(const std::vector<std::u16string>& names,
                const std::function<void(const char*, std::size_t)>& sink);
  // Up to `count` bytes of the archive from `position`; fewer at its end.
  // For list()'s visitor, which reads file data itself.
  std::size_t readArchive(std::uint64_t position, void* buffer,
                          std::size_t count) const {
    return archive_.readAt(position, buffer, count);
  }

 private:
  // Opens the archive, reads and checks the frame and returns the decoded
  // header text; `frameSize` receives the header frame's size.
  std::u16string readHeaderText(std::uint32_t& frameSize);
  // Reads, parses and checks the header and finds the unpacked-files
  // directory. Returns the root "files" table.
  const JsonValue& readHeader();
  void findUnpackedDirectory();

  // Writes each member of a "files" table, in key order, below
  // `relativePath`. `chain` holds the link targets this table is being
  // extracted inside of.
  void extractDirectory(const JsonValue& table,
                        const std::u16string& relativePath, LinkChain& chain);
  // Writes one entry (directory, link or file) at `relativePath`.
  void extractEntry(const JsonValue& entry, const std::u16string& relativePath,
                    LinkChain& chain);
  // The directory or file that a link entry leads to through any number of
  // links; nullptr when the links form a ring. Throws on a bad link.
  const JsonValue* linkEnd(const JsonValue& link);
  void extractFile(const JsonValue& entry, const std::u16string& relativePath);
  void listFile(const JsonValue& entry, const std::u16string& relativePath);
  // Hands `size` bytes of `file` from `position` to `sink`, a chunk at a
  // time. Throws "Unexpected end of ASAR archive" when the file ends early.
  void streamData(const platform::InputFile& file, std::uint64_t position,
                  std::uint64_t size,
                  const std::function<void(const char*, std::size_t)>& sink);
  // The archive position of a data-area file's first byte, after the checks
  // of its "size" (stored in `size`) and "offset" and of its bounds.
  std::uint64_t dataPosition(const JsonValue& entry, std::uint64_t& size) const;
  void copyFromDataArea(const JsonValue& entry,
                        const std::u16string& outputPath);
  // The entry that a link's text names, from the root table down.
  const JsonValue& resolveLinkTarget(std::u16string_view linkText) const;

  std::u16string archivePath_;
  std::u16string outputRoot_;
  std::u16string unpackedDirectory_;
  platform::InputFile archive_;
  std::uint64_t archiveSize_ = 0;
  std::uint64_t dataAreaBase_ = 0;
  JsonDocument header_;
  // Where each link already followed ends; nullptr for a ring.
  std::unordered_map<const JsonValue*, const JsonValue*> linkEnds_;
  // Writes every file of the run, with one copy buffer for all of them.
  platform::OutputFile output_;
  // Directories this run has made or found, so that no file's parent is
  // created twice.
  DirectoryMemo directories_;
  // Set while list() walks: where run() would write, this is told instead.
  const WalkVisitor* visitor_ = nullptr;
};

}  // namespace quarrow

#endif  // QUARROW_ARCHIVE_ARCHIVE_EXTRACTOR_H_
