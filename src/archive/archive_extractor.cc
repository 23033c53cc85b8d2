#include "archive/archive_extractor.h"

#include <stdexcept>
#include <utility>

#include "extract/file_system.h"

namespace quarrow {

ArchiveExtractor::ArchiveExtractor(std::u16string archivePath,
                                   std::u16string outputPath)
    : archivePath_(absolute(archivePath)), outputRoot_(absolute(outputPath)) {}

void ArchiveExtractor::run() {
  throw std::runtime_error("Cannot open ASAR archive");
}

}  // namespace quarrow
