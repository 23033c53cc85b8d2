#ifndef QUARROW_ARCHIVE_ARCHIVE_READER_H_
#define QUARROW_ARCHIVE_ARCHIVE_READER_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/entry_rules.h"
#include "archive/link_chain.h"
#include "json/json_value.h"
#include "platform/file_system.h"
#include "quarrow/quarrow.h"

namespace quarrow {

inline constexpr char kUnexpectedEndOfArchive[] =
    "Unexpected end of ASAR archive";

// A run of bytes in the archive file.
struct DataRange {
  std::uint64_t position = 0;
  std::uint64_t size = 0;
};

// A directory or file that extraction writes, in the walk's order.
struct ArchiveItem {
  EntryKind kind;
  // Below the output root.
  const std::u16string& relativePath;
  // The last name of relativePath, and how many names it has: the walk
  // hands a directory before its members, so a consumer can keep what it
  // needs of each directory on the current branch as a stack.
  std::u16string_view name;
  std::size_t depth = 0;
  // File: where its bytes lie in the archive, after every check.
  DataRange data;
  // UnpackedFile: the file it is copied from; empty otherwise.
  const std::u16string& unpackedSource;
  // Files: the entry whose data they are (a link's end for a link), and so
  // whose integrity record applies.
  const JsonValue* entry = nullptr;
};

// Takes the walk's items. Each call may throw, which ends the walk.
class ArchiveConsumer {
 public:
  virtual ~ArchiveConsumer() = default;
  virtual void take(const ArchiveItem& item) = 0;
};

// The file that extraction would write at one path.
struct FoundFile {
  EntryKind kind;
  DataRange data;
  std::u16string unpackedSource;
};

// Reads one archive: opens and measures it, reads and checks the frame and
// the header document, and walks the tree in extraction's order with every
// check that needs no file data.
class ArchiveReader {
 public:
  // Makes the path absolute; opens nothing. Throws filesystem_error
  // "absolute".
  explicit ArchiveReader(const std::u16string& archivePath);
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens the archive and reads the frame: the header's stored bytes, after
  // the checks up to and including the UTF-8 check. Call once, first.
  std::string readHeaderText();
  // Opens the archive, reads, parses and checks the header and finds the
  // unpacked-files directory. Call once, before walk() and find().
  void readHeader();

  // Hands `consumer` each directory and file that extraction writes, in its
  // order, after the checks of names, links, link chains, numeric fields and
  // data bounds that come before it. Throws the first failure.
  void walk(ArchiveConsumer& consumer);
  // The file that extraction would write at the path made of `names`, with
  // the checks of the names, links and link chains on the way. Names match
  // in the form they take on disk. Throws "ASAR entry does not exist", "ASAR
  // entry is a directory", or a failure of extraction.
  FoundFile find(const std::vector<std::u16string>& names);

  // Up to `count` bytes of the archive from `position`; fewer at its end.
  std::size_t readAt(std::uint64_t position, void* buffer,
                     std::size_t count) const {
    return archive_.readAt(position, buffer, count);
  }
  const platform::InputFile& archive() const { return archive_; }

 private:
  friend void checkHeaderText(std::string_view text,
                              std::uint64_t dataAreaSize);
  // A reader of header text held in memory, with a data area of the given
  // size behind it and no file.
  ArchiveReader() = default;
  // Opens the archive and reads the frame: the header's stored bytes, after
  // the checks before the UTF-8 check.
  std::string readFrameText();
  // Parses and checks decoded header text; `dataAreaBase` is where the data
  // area starts in the archive.
  void takeHeader(std::u16string text, std::uint64_t dataAreaBase);
  void findUnpackedDirectory();

  // The state of walk(): the path of the entry being walked, grown by a
  // member's name and cut back after it, so that no member costs an
  // allocation of its own.
  struct Walk {
    std::u16string relativePath;
    LinkChain chain;
    ArchiveConsumer& consumer;
  };
  void walkDirectory(const JsonValue& table, std::size_t depth, Walk& walk);
  void walkEntry(const JsonValue& entry, std::u16string_view name,
                 std::size_t depth, Walk& walk);
  // The directory or file that a link entry leads to through any number of
  // links; nullptr when the links form a ring. Throws on a bad link.
  const JsonValue* linkEnd(const JsonValue& link);
  // Where a walk that reaches `entry`, with `fields`, goes on: `entry`
  // itself, or for a link its end, whose fields then replace `fields`, after
  // the chain rule. Throws "Circular ASAR link".
  const JsonValue& followLink(const JsonValue& entry, EntryFields& fields,
                              const LinkChain& chain);
  // The bytes of a data-area file, after the checks of its "size" and
  // "offset" and of its bounds.
  DataRange dataRange(const EntryFields& file) const;
  // The entry that a link's text names, from the root table down.
  const JsonValue& resolveLinkTarget(std::u16string_view linkText) const;
  // The state of find(): the names, the chain of the links followed, and
  // the directories already searched at each depth.
  struct Search {
    const std::vector<std::u16string>& names;
    LinkChain chain;
    std::set<std::pair<const JsonValue*, std::size_t>> searched;
    bool foundDirectory = false;
  };
  // The file below `table` at `names[depth..]`, or nullptr when there is
  // none (with `foundDirectory` set when a directory stands there).
  const JsonValue* findBelow(const JsonValue& table, std::size_t depth,
                             Search& search);

  std::u16string archivePath_;
  std::u16string unpackedDirectory_;
  platform::InputFile archive_;
  std::uint64_t archiveSize_ = 0;
  std::uint64_t dataAreaBase_ = 0;
  JsonDocument header_;
  const JsonValue* rootTable_ = nullptr;
  // Where each link already followed ends; nullptr for a ring.
  std::unordered_map<const JsonValue*, const JsonValue*> linkEnds_;
};

}  // namespace quarrow

#endif  // QUARROW_ARCHIVE_ARCHIVE_READER_H_
