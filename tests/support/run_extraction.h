#ifndef QUARROW_TESTS_SUPPORT_RUN_EXTRACTION_H_
#define QUARROW_TESTS_SUPPORT_RUN_EXTRACTION_H_

#include <string>

#include "support/temp_dir.h"

namespace quarrow::test {

// Extracts `dir`/`archiveName` into `dir`/out in this process. Returns the
// failure's message, or "" when the run succeeds.
std::string runExtraction(const TempDir& dir,
                          const std::string& archiveName = "a.asar");

// Writes `archive` to `dir`/a.asar first.
std::string runExtractionOf(const TempDir& dir, const std::string& archive);

}  // namespace quarrow::test

#endif  // QUARROW_TESTS_SUPPORT_RUN_EXTRACTION_H_
