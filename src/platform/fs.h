#ifndef QUARROW_PLATFORM_FS_H_
#define QUARROW_PLATFORM_FS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The seam between the format code and the operating system. Plain functions
// in UTF-16 terms; they report failures as codes and never throw.
namespace quarrow::platform {

// errno on POSIX, a Windows error code on Windows; 0 means success.
using ErrorCode = int;

// True for the codes that mean nothing exists at a path.
bool isNotFound(ErrorCode code);

// The system's text for `code` with trailing blanks and line ends removed,
// or "unknown error" when the system has none.
std::string systemMessage(ErrorCode code);

// A path as it is shown inside a failure message.
std::string narrowPathText(std::u16string_view path);

// The absolute form of `path`; the empty path stays empty.
ErrorCode absolutePath(std::u16string_view path, std::u16string& result);

// Whether `path` names a directory, links followed. A missing path is no
// error: it answers 0 with `result` false.
ErrorCode isDirectory(const std::u16string& path, bool& result);

// Creates `path` and its missing ancestors, element by element. An existing
// directory is no failure.
ErrorCode createDirectories(const std::u16string& path);

// Makes `path` a new, empty regular file, as creating an output file and
// closing it at once would. False when anything is there already or the
// system refuses; nothing has then changed, and the caller takes the usual
// way, which meets the same obstacle and reports it as it always does.
bool createEmptyFile(const std::u16string& path);

// What makes a file the same file whatever path reaches it.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what `path` names, links followed; nothing when the
// look-up fails.
std::optional<FileIdentity> identityOf(const std::u16string& path);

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

class OutputFile;

// A file opened for reading by position.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading; a directory is refused. False on failure.
  bool open(const std::u16string& path);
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
  friend class OutputFile;
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  FileIdentity identity_;
  // Set once the system has refused to copy from this file to an output
  // file, so that later files do not ask again.
  bool kernelCopyRefused_ = false;
};

// A regular disk file being written from its start.
class OutputFile {
 public:
  OutputFile() = default;
  // Closes without reporting; call close() to learn whether the data landed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens or creates `path` without blocking, refuses anything that is not a
  // regular disk file or that is the file `protectedFile`, and only then cuts
  // it to zero length. False on any failure.
  bool create(const std::u16string& path, const FileIdentity& protectedFile);
  // Writes all of `data`; false when the system refuses any of it.
  bool write(const void* data, std::size_t count);
  // Appends `count` bytes of `source`, read from `offset`: inside the kernel
  // where it can, else in small pieces through `scratch` (`scratchSize`
  // bytes). True when all of them landed. False when any step failed: the
  // file is then as it was before the call, and the caller moves the bytes
  // itself, meeting the failure the way it always would.
  bool copyFrom(InputFile& source, std::uint64_t offset, std::size_t count,
                char* scratch, std::size_t scratchSize);
  // Flushes and closes; false when either fails.
  bool close();
  std::intptr_t nativeHandle() const { return handle_; }

 private:
  // Cuts the file back to `size` bytes after a failed copy.
  void takeBack(std::uint64_t size);

  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  // Bytes this file has received since it was created.
  std::uint64_t written_ = 0;
  // Set when a failed copy could not be taken back: no later write succeeds.
  bool broken_ = false;
};

}  // namespace quarrow::platform

#endif  // QUARROW_PLATFORM_FS_H_
