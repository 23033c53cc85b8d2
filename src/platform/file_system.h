#ifndef QUARROW_PLATFORM_FILE_SYSTEM_H_
#define QUARROW_PLATFORM_FILE_SYSTEM_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/utf.h"

// The seam between the format code and the operating system. Plain functions
// in UTF-16 terms; they report failures as codes and never throw.
namespace quarrow::platform {

// errno on POSIX, a Windows error code on Windows; 0 means success.
using ErrorCode = int;

// A path of the standard library in the program's UTF-16 form, and back:
// the units as they are on Windows; on POSIX the native bytes, decoded and
// encoded as the command line's arguments are, so that any bytes round-trip.
std::u16string fromNativePath(const std::filesystem::path& path);
std::filesystem::path toNativePath(std::u16string_view path);

// Whether two names land on the same name on disk: on Windows when their
// units are equal; on POSIX when their bytes are, so that a lone surrogate
// and its three escaped bytes are the same name.
bool sameNativeName(std::u16string_view a, std::u16string_view b);

// True for the codes that mean nothing exists at a path.
bool isNotFound(ErrorCode code);

// The system's text for `code` with trailing blanks and line ends removed,
// or "unknown error" when the system has none.
std::string systemMessage(ErrorCode code);

// A path as it is shown inside a failure message.
std::string narrowPathText(std::u16string_view path);

// Narrow text of the platform (a failure message, with its paths in the form
// narrowPathText gives them) and a path, as showUtf16 shows text: names and
// messages can hold anything, and none of it may reach a terminal raw.
std::string shownNarrowText(std::string_view text, ShownForm form);
std::string shownPath(const std::filesystem::path& path, ShownForm form);

// The absolute form of `path`; the empty path stays empty.
ErrorCode absolutePath(std::u16string_view path, std::u16string& result);

// Whether `path` names a directory, links followed. A missing path is no
// error: it answers 0 with `result` false.
ErrorCode isDirectory(const std::u16string& path, bool& result);

// Creates `path` and its missing ancestors, element by element. An existing
// directory is no failure.
ErrorCode createDirectories(const std::u16string& path);

// A directory of the output held open, so that what is made in it is found
// from it by one name, and lands in it whatever becomes of its path later.
// POSIX holds them; Windows holds none and goes by path.
using DirectoryHandle = std::intptr_t;
inline constexpr DirectoryHandle kNoDirectory = -1;

// Holds open the directory that `path` names, links followed; kNoDirectory
// when it cannot (always on Windows). The caller then goes by path. A run
// starts here: the limit on descriptors that holding respects is read
// anew, and makeDirectoryIn reads it again only near it.
DirectoryHandle holdDirectory(const std::u16string& path);
void releaseDirectory(DirectoryHandle directory);

// What makeDirectoryIn did.
struct DirectoryStep {
  // 0, or the code of the failure.
  ErrorCode code = 0;
  // The directory, held open; kNoDirectory when descriptors ran out.
  DirectoryHandle held = kNoDirectory;
};

// Makes the directory `name` inside `parent` (held, never kNoDirectory)
// with createDirectories' mode and, while `parent` stands where it was made,
// its code: one that stands there already, links followed, is no failure.
// A directory made here is held without following a link that something
// put in its place meanwhile; that fails instead.
DirectoryStep makeDirectoryIn(DirectoryHandle parent, std::u16string_view name);

// What makes a file the same file whatever path reaches it.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what `path` names, links followed; nothing when the
// look-up fails.
std::optional<FileIdentity> identityOf(const std::u16string& path);

// identityOf for `name` inside the held directory `parent`.
std::optional<FileIdentity> identityOf(DirectoryHandle parent,
                                       std::u16string_view name);

// What copyFile did. `code` is 0 on success, else the system's code for the
// failure; `targetIsProtected` says that the target opened as the protected
// file, which was then left as it was.
struct CopyResult {
  ErrorCode code = 0;
  bool targetIsProtected = false;
};

// Copies `source` over `target`, replacing an existing target, with the
// error codes of std::filesystem::copy_file with overwrite_existing. Never
// writes `protectedFile`, whatever path reaches it.
CopyResult copyFile(const std::u16string& source, const std::u16string& target,
                    const FileIdentity& protectedFile);
// The same onto `targetName` inside the held directory `targetParent`.
CopyResult copyFile(const std::u16string& source, DirectoryHandle targetParent,
                    std::u16string_view targetName,
                    const FileIdentity& protectedFile);

// A file opened for reading by position.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading; a directory is refused. False on failure.
  bool open(const std::u16string& path);
  // Opens `path` for reading only if it is a regular disk file: 0, or the
  // system's code (the invalid-argument code for anything else).
  ErrorCode openRegular(const std::u16string& path);
  bool isOpen() const { return handle_ != kClosed; }
  // The file's length in bytes, or nothing when it cannot be measured.
  std::optional<std::uint64_t> size() const;
  // Reads up to `count` bytes at `offset`. Returns the count delivered, fewer
  // at the end of the file or on an error.
  std::size_t readAt(std::uint64_t offset, void* buffer,
                     std::size_t count) const;
  const FileIdentity& identity() const { return identity_; }
  std::intptr_t nativeHandle() const { return handle_; }

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  FileIdentity identity_;
};

// File data is read and copied in chunks of this size: a copy that fails
// leaves the output file holding the whole chunks before the failed one, and
// of that one what its writes put there.
inline constexpr std::size_t kCopyChunkSize = std::size_t{1} << 20;

// Splits the `size` bytes from `position` into chunks of at most
// kCopyChunkSize and calls `step(position, count)` for each in order, as
// long as it answers true. Answers whether every chunk was taken.
template <typename Step>
bool forEachChunk(std::uint64_t position, std::uint64_t size, Step step) {
  for (std::uint64_t done = 0; done < size;) {
    auto chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(kCopyChunkSize, size - done));
    if (!step(position + done, chunk)) {
      return false;
    }
    done += chunk;
  }
  return true;
}

// Reads the `size` bytes of `file` from `position` a chunk at a time into
// `buffer` (kCopyChunkSize bytes) and hands each to `take`. False, after
// the whole chunks before it, at a chunk that the file cannot deliver.
bool readChunks(const InputFile& file, std::uint64_t position,
                std::uint64_t size, char* buffer,
                const std::function<void(const char*, std::size_t)>& take);

// What became of a copy into an output file.
enum class CopyOutcome {
  Copied,
  SourceEnded,  // the source held fewer bytes than asked for
  WriteFailed,
};

// Writes regular disk files from their start, one at a time. One object
// serves a whole run and keeps its copy buffer from file to file.
class OutputFile {
 public:
  OutputFile() = default;
  // Closes without reporting; call close() to learn whether the data landed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens or creates `path` without blocking, refuses anything that is not a
  // regular disk file or that is the file `protectedFile`, and only then cuts
  // it to zero length. `size` is what the file is about to receive: an empty
  // file may be made in one step, leaving nothing open. False on any failure.
  bool create(const std::u16string& path, const FileIdentity& protectedFile,
              std::uint64_t size);
  // The same for `name` inside the held directory `parent`.
  bool create(DirectoryHandle parent, std::u16string_view name,
              const FileIdentity& protectedFile, std::uint64_t size);
  // Writes all of `data`; false when the system refuses any of it.
  bool write(const void* data, std::size_t count);
  // Appends `count` bytes of `source`, read from `offset`, chunk by chunk:
  // inside the kernel where it can, else through the copy buffer. A chunk
  // the source cannot deliver in full adds nothing; a failed write leaves
  // what that chunk's writes put there.
  CopyOutcome copyFrom(const InputFile& source, std::uint64_t offset,
                       std::uint64_t count);
  // Flushes and closes; false when either fails. True when nothing is
  // open, as after an empty file made in one step.
  bool close();
  std::intptr_t nativeHandle() const { return handle_; }

 private:
  // Copies one chunk of at most kCopyChunkSize bytes in the platform's
  // fastest way, with the outcome that copying it through the buffer has.
  CopyOutcome copyChunk(const InputFile& source, std::uint64_t offset,
                        std::size_t count);
  // Reads the whole chunk into the buffer, then writes it.
  CopyOutcome copyChunkThroughBuffer(const InputFile& source,
                                     std::uint64_t offset, std::size_t count);
  char* buffer();

  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  // Allocated on first use and kept; not filled, so that pages a copy
  // never touches cost no memory.
  std::unique_ptr<char[]> buffer_;
  // Set once the system refuses its fast copy into this run's files, so
  // that later chunks go through the buffer without asking again.
  bool fastCopyRefused_ = false;
};

}  // namespace quarrow::platform

#endif  // QUARROW_PLATFORM_FILE_SYSTEM_H_
