#ifndef QUARROW_ARCHIVE_ARCHIVE_EXTRACTOR_H_
#define QUARROW_ARCHIVE_ARCHIVE_EXTRACTOR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "extract/directory_memo.h"
#include "extract/link_chain.h"
#include "json/json_value.h"
#include "platform/fs.h"

namespace quarrow {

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

 private:
  // Opens the archive, reads and checks the frame and returns the decoded
  // header text; `frameSize` receives the header frame's size.
  std::u16string readHeaderText(std::uint32_t& frameSize);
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
};

}  // namespace quarrow

#endif  // QUARROW_ARCHIVE_ARCHIVE_EXTRACTOR_H_
