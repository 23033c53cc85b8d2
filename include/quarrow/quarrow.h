#ifndef QUARROW_QUARROW_H_
#define QUARROW_QUARROW_H_

// quarrow as a library: unpack an ASAR archive, list what unpacking it would
// write, verify it, read one file or its header, and pack a directory into
// one. The reading calls make exactly the checks of the `quarrow` command,
// in the same order and with the same messages.
//
// A host program should ignore SIGXFSZ and SIGPIPE, as the command does:
// the library never changes signal handling, and under a file-size limit the
// default action of SIGXFSZ ends the host instead of failing the call.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quarrow {

enum class ErrorKind { Archive, FileSystem };

// Every failure of the calls below. what() is the message that the command
// line prints after "ASAR extraction failed: ", byte for byte (on Windows in
// the code page that the command line prints in).
class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, std::error_code code, const std::string& message);

  // FileSystem: the file-system failures (create_directories, copy_file,
  // status, absolute, and packArchive's own, such as open, read, write and
  // rename). Archive: every other failure, allocation failure included.
  ErrorKind kind() const noexcept;
  // FileSystem: the system's code in std::system_category() (errno on POSIX,
  // the Win32 code on Windows). Archive: an empty code.
  std::error_code code() const noexcept;

 private:
  ErrorKind kind_;
  std::error_code code_;
};

// Does exactly what `quarrow ARCHIVE OUTPUT` does: same checks, same order,
// same output, same partial output on failure. Throws Error.
void extractArchive(const std::filesystem::path& archive,
                    const std::filesystem::path& output);

enum class EntryKind { Directory, File, UnpackedFile };
struct Entry {
  // Below the output directory, as extraction would write it.
  std::filesystem::path path;
  EntryKind kind;
  // File: the position of its first byte in the archive file.
  std::uint64_t offset = 0;
  // File: its length in bytes.
  std::uint64_t size = 0;
  // UnpackedFile: the file it is copied from.
  std::filesystem::path source;
};

// Reads and checks the archive as extraction does, and calls `visit` for
// each directory and file that extraction would write below the output
// directory, in the same order, link entries resolved as extraction resolves
// them. Makes every check that extraction makes without writing or reading
// file data (frame, header text, JSON, root table, the unpacked-files
// directory test, names, links, numeric fields, data bounds) and throws the
// same Error at the same point; reads no file data, looks up no unpacked
// source, writes nothing. An exception thrown by `visit` passes through.
void listArchive(const std::filesystem::path& archive,
                 const std::function<void(const Entry&)>& visit);

enum class IntegrityStatus {
  Verified,
  Differs,
  NoRecord,
  BadRecord,
  Unreadable
};
struct IntegrityReport {
  // As listArchive names the file.
  std::filesystem::path path;
  IntegrityStatus status;
  // Why the file differs, its record is bad or it is unreadable; empty for
  // Verified and NoRecord.
  std::string detail;
};

// Walks the archive as listArchive does and reports every file that
// extraction would write, in the same order, checked against the integrity
// record of the entry whose data it is. Throws Error where listArchive
// throws; a file that cannot be read is reported, not thrown. Writes nothing.
// An exception thrown by `report` passes through.
void verifyArchive(const std::filesystem::path& archive,
                   const std::function<void(const IntegrityReport&)>& report);

// Hands the bytes of the file that extraction would write at `path`
// (relative, '/' separators) to `sink`, in pieces of at most 1 MiB. Checks
// the frame and the header as extraction does, and the names and links on
// the way to `path`; the rest of the tree is not judged. Throws Error: "ASAR
// entry does not exist", "ASAR entry is a directory", or a message of
// extraction. An exception thrown by `sink` passes through.
void readFile(const std::filesystem::path& archive,
              const std::filesystem::path& path,
              const std::function<void(std::span<const std::byte>)>& sink);

// What packArchive packs and how. Globs are matched against a path below
// the source with '/' separators, case-sensitively: `*` any run of
// characters but '/', `?` one character but '/', `[a-z]` and `[!a]` one
// character of a set, `{a,b}` alternatives, `**` as a whole component any
// number of components, `\` quotes the next character. A pattern without
// '/' matches the last name at any depth.
// One field a line, each with its meaning.
// clang-format off
struct PackOptions {
  std::vector<std::string> unpack;      // glob: matching files go to the unpacked-files directory (never links)
  std::vector<std::string> unpackDirs;  // glob: every file below a matching directory does too
  std::vector<std::string> exclude;     // glob: matching files, directories and links are left out
  bool excludeHidden = false;           // leave out names that begin with "."
  std::vector<std::string> ordering;    // paths whose data come first, in this order
};

// What packArchive packed.
struct PackSummary {
  std::uint64_t directories = 0;  // below the root
  std::uint64_t files = 0;        // regular files, unpacked ones included
  std::uint64_t unpacked = 0;     // file entries flagged unpacked (not the copies for links)
  std::uint64_t links = 0;
  std::uint64_t bytes = 0;        // content of all files, unpacked ones included
  std::uint64_t orderingUnmatched = 0;
  std::string headerSha256;       // SHA-256 of the header text, lower-case hex
};
// clang-format on

// Packs the directory `source` into `archive`, with the files flagged
// unpacked in the directory named after it with ".unpacked" appended. The
// header names every file with its integrity record; the same tree and
// options give the same bytes. Below `source` no link is followed: a
// symbolic link becomes a link entry to what it leads to, which must lie
// inside the source. What no reader would accept is refused before anything
// is written, with a message that names the path. The new archive and
// unpacked files are written beside the old ones and renamed into place
// only when complete; on failure the old ones stay as they were. Throws
// Error: FileSystem with the system's code when the system fails, Archive
// for the rest.
PackSummary packArchive(const std::filesystem::path& source,
                        const std::filesystem::path& archive,
                        const PackOptions& options = {});

// The header text as stored, after extraction's checks up to the UTF-8 check.
std::string readHeader(const std::filesystem::path& archive);

// The project version, "MAJOR.MINOR.PATCH".
std::string_view version();

}  // namespace quarrow

#endif  // QUARROW_QUARROW_H_
