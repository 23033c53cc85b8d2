#ifndef QUARROW_TESTS_SUPPORT_PROCESS_H_
#define QUARROW_TESTS_SUPPORT_PROCESS_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::testing {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Where the child starts; the caller's directory when empty.
  std::filesystem::path workingDirectory;
  // A limit on the size of files the child writes (POSIX only).
  std::optional<std::uint64_t> fileSizeLimit;
};

// Runs the built quarrow with `arguments` (argument 0 excluded), standard
// input closed, and collects both output streams and the exit code.
ProcessResult runQuarrow(const std::vector<std::filesystem::path>& arguments,
                         const ProcessOptions& options = {});

// The line quarrow prints on success, and the start of its failure line.
inline constexpr char kSuccess[] = "ASAR extraction completed successfully.\n";
inline constexpr char kFailed[] = "ASAR extraction failed: ";

// The whole failure line for `message`.
inline std::string failureLine(const std::string& message) {
  return kFailed + message + "\n";
}

// The built quarrow executable.
std::filesystem::path quarrowExecutable();

}  // namespace quarrow::testing

#endif  // QUARROW_TESTS_SUPPORT_PROCESS_H_
