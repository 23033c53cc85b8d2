#ifndef QUARROW_PLATFORM_SOURCE_TREE_H_
#define QUARROW_PLATFORM_SOURCE_TREE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

// What packing needs of the operating system: reading a tree without
// following its links, and writing new files and directories that are put
// in place by renaming. Failures are codes, as in the rest of the seam.
namespace quarrow::platform {

enum class NodeKind {
  Directory,
  File,
  Link,
  // A FIFO, socket or device: never opened.
  Special,
  // Windows: a symbolic link or a junction.
  LinkLike,
};

struct NodeStatus {
  NodeKind kind = NodeKind::Special;
  std::uint64_t size = 0;
  // The permission bits (POSIX; 0 on Windows).
  std::uint32_t permissions = 0;
  bool ownerExecutable = false;
  // Filled for directories on every platform, for everything on POSIX.
  FileIdentity identity;
};

// How this system's names are encoded, as messages name it: "UTF-8" or
// "UTF-16".
extern const char kNameEncoding[];

// What `path` itself is; a link at `path` is not followed.
ErrorCode nodeStatus(const std::u16string& path, NodeStatus& status);
// What `path` leads to, links followed.
ErrorCode followedStatus(const std::u16string& path, NodeStatus& status);

// The names in directory `path`, "." and ".." left out, in the system's
// order.
ErrorCode listDirectory(const std::u16string& path,
                        std::vector<std::u16string>& names);

// The text of the symbolic link at `path`.
ErrorCode readLink(const std::u16string& path, std::u16string& text);

// `path` absolute, with every link on the way resolved.
ErrorCode resolvedPath(const std::u16string& path, std::u16string& result);

// A regular file opened for reading from its start; a link at the path is
// not followed, and anything but a regular file is refused with the
// invalid-argument code, without blocking.
class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  ErrorCode open(const std::u16string& path);
  // Reads up to `count` bytes at the current position; `delivered` is 0 at
  // the end.
  ErrorCode read(void* buffer, std::size_t count, std::size_t& delivered);
  // The file's length now.
  ErrorCode measure(std::uint64_t& size) const;

 private:
  std::intptr_t handle_ = -1;
};

// A new file, written from its start.
class TargetFile {
 public:
  TargetFile() = default;
  // Closes without reporting.
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Creates `path`, which must not exist, with the mode a new file gets
  // (0666 less the umask on POSIX).
  ErrorCode create(const std::u16string& path);
  ErrorCode write(const void* data, std::size_t count);
  ErrorCode writeAt(std::uint64_t offset, const void* data, std::size_t count);
  // Sets the permission bits exactly (POSIX; nothing on Windows).
  ErrorCode setPermissions(std::uint32_t permissions);
  // Makes the data durable (fsync, FlushFileBuffers).
  ErrorCode sync();
  ErrorCode close();

 private:
  std::intptr_t handle_ = -1;
};

// Creates directory `path`; its parent must exist.
ErrorCode makeDirectory(const std::u16string& path);

// Renames `from` to `to`, replacing a file (or a link) at `to`; a link at
// `from` or `to` is renamed or replaced itself, never followed.
ErrorCode renameReplacing(const std::u16string& from, const std::u16string& to);

// Removes `path` with everything below it; links are removed, never
// followed. Nothing at `path` is no failure.
ErrorCode removeTree(const std::u16string& path);

}  // namespace quarrow::platform

#endif  // QUARROW_PLATFORM_SOURCE_TREE_H_
