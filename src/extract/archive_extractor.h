#ifndef QUARROW_EXTRACT_ARCHIVE_EXTRACTOR_H_
#define QUARROW_EXTRACT_ARCHIVE_EXTRACTOR_H_

#include <string>

#include "archive/archive_reader.h"
#include "extract/directory_memo.h"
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
  // Creates a directory of the tree.
  void extractDirectory(const std::u16string& relativePath);
  // Writes one file, from the data area or from its unpacked source.
  void extractEntry(const ArchiveItem& item);
  void copyFromDataArea(const DataRange& data,
                        const std::u16string& outputPath);
  void copyUnpacked(const std::u16string& source,
                    const std::u16string& outputPath);

  ArchiveReader reader_;
  std::u16string outputRoot_;
  // Writes every file of the run, with one copy buffer for all of them.
  platform::OutputFile output_;
  // Directories this run has made or found, so that no file's parent is
  // created twice.
  DirectoryMemo directories_;
};

}  // namespace quarrow

#endif  // QUARROW_EXTRACT_ARCHIVE_EXTRACTOR_H_
