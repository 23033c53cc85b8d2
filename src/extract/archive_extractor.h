#ifndef QUARROW_EXTRACT_ARCHIVE_EXTRACTOR_H_
#define QUARROW_EXTRACT_ARCHIVE_EXTRACTOR_H_

#include <string>

#include "archive/archive_reader.h"
#include "extract/held_branch.h"
#include "platform/file_system.h"

namespace quarrow {

// One run: an archive and the directory it is extracted into. The reader
// walks the archive; this writes what it hands over.
class ArchiveExtractor : private ArchiveConsumer {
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
  void take(const ArchiveItem& item) override;
  // Creates a directory of the tree inside `parent`, and makes it the
  // branch's next level.
  void extractDirectory(const ArchiveItem& item,
                        platform::DirectoryHandle parent);
  void copyFromDataArea(const ArchiveItem& item,
                        platform::DirectoryHandle parent);
  void copyUnpacked(const ArchiveItem& item, platform::DirectoryHandle parent);
  // The absolute path of what `item` writes: for a level that goes by path,
  // and for messages.
  std::u16string outputPath(const ArchiveItem& item) const;

  ArchiveReader reader_;
  std::u16string outputRoot_;
  // Writes every file of the run, with one copy buffer for all of them.
  platform::OutputFile output_;
  // The directories that the item being written lies in.
  HeldBranch branch_;
};

}  // namespace quarrow

#endif  // QUARROW_EXTRACT_ARCHIVE_EXTRACTOR_H_
