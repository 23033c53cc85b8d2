#ifndef QUARROW_TESTS_SUPPORT_PROCESS_H_
#define QUARROW_TESTS_SUPPORT_PROCESS_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::test {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // The program to run; the built quarrow when empty.
  std::filesystem::path executable;
  // Where the child starts; the caller's directory when empty.
  std::filesystem::path workingDirectory;
  // A limit on the size of files the child writes (POSIX only).
  std::optional<std::uint64_t> fileSizeLimit;
  // Standard output or standard error goes to a pipe whose reading end is
  // closed before the child starts, as in `quarrow ... | true`.
  bool outputClosed = false;
  bool errorClosed = false;
  // The child's whole environment, each string as it is, empty ones included
  // (POSIX only); the caller's when not given.
  std::optional<std::vector<std::string>> environment;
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

// The built quarrow and quarrow-inspect executables.
std::filesystem::path quarrowExecutable();
std::filesystem::path inspectExecutable();

}  // namespace quarrow::test

#endif  // QUARROW_TESTS_SUPPORT_PROCESS_H_
