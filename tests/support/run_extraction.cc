/*
 * Runs ArchiveExtractor in-process on a TempDir, catching any std::exception and returning its
 * what() text so tests compare failures as plain strings.
 */
#include "support/run_extraction.h"

#include <exception>

#include "extract/archive_extractor.h"

namespace quarrow::test {

std::string runExtraction(const TempDir& dir, const std::string& archiveName) {
  try {
    ArchiveExtractor extractor(dir.u16(archiveName), dir.u16("out"));
    extractor.run();
    return "";
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

std::string runExtractionOf(const TempDir& dir, const std::string& archive) {
  writeFile(dir.path() / "a.asar", archive);
  return runExtraction(dir);
}

}  // namespace quarrow::test
