/*
 * Implements the platform file-system calls on POSIX: UTF-16 paths become native bytes through
 * nativePath, and names read back are decoded with decodeUtf8Escaped. Every function returns an
 * ErrorCode that is 0 on success or the errno of the failing call. SourceFile and TargetFile each
 * own one descriptor in handle_, which their destructors close when it is non-negative. Opening
 * and creating refuse to follow a final symbolic link.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/posix_calls.h"
#include "platform/source_tree.h"
#include "text/utf.h"

namespace quarrow::platform {
namespace {

using posix::descriptor;
using posix::nativePath;
using posix::retryOnInterrupt;

// A symlink only shows as Link when the stat came from lstat. Permissions keep the low twelve mode
// bits, so setuid, setgid and sticky survive, and identity is the (device, inode) pair that tells
// whether two paths reach the same node.
NodeStatus statusFrom(const struct stat& status) {
  NodeStatus node;
  if (S_ISDIR(status.st_mode)) {
    node.kind = NodeKind::Directory;
  } else if (S_ISREG(status.st_mode)) {
    node.kind = NodeKind::File;
  } else if (S_ISLNK(status.st_mode)) {
    node.kind = NodeKind::Link;
  } else {
    node.kind = NodeKind::Special;
  }
  node.size = static_cast<std::uint64_t>(status.st_size);
  node.permissions = static_cast<std::uint32_t>(status.st_mode & 07777);
  node.ownerExecutable = (status.st_mode & S_IXUSR) != 0;
  node.identity = {static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino)};
  return node;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// Empties a directory depth first without removing it; lstat means a symlink to a directory is
// unlinked, not descended into. The first failure stops the walk and leaves later entries in
// place.
ErrorCode removeBelow(const std::string& path) {
  std::unique_ptr<DIR, DirectoryCloser> directory(opendir(path.c_str()));
  if (!directory) {
    return errno;
  }
  for (;;) {
    // readdir returns null both at the end and on error, and only errno tells the two apart, so
    // errno must be cleared before each call.
    errno = 0;
    const dirent* item = readdir(directory.get());
    if (item == nullptr) {
      if (errno != 0) {
        return errno;
      }
      break;
    }
    std::string name = item->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    std::string child = path;
    child += '/';
    child += name;
    struct stat status {};
    if (lstat(child.c_str(), &status) != 0) {
      return errno;
    }
    if (S_ISDIR(status.st_mode)) {
      if (ErrorCode code = removeBelow(child); code != 0) {
        return code;
      }
      if (rmdir(child.c_str()) != 0) {
        return errno;
      }
    } else if (unlink(child.c_str()) != 0) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

const char kNameEncoding[] = "UTF-8";

ErrorCode nodeStatus(const std::u16string& path, NodeStatus& status) {
  struct stat found {};
  if (lstat(nativePath(path).c_str(), &found) != 0) {
    return errno;
  }
  status = statusFrom(found);
  return 0;
}

ErrorCode followedStatus(const std::u16string& path, NodeStatus& status) {
  struct stat found {};
  if (stat(nativePath(path).c_str(), &found) != 0) {
    return errno;
  }
  status = statusFrom(found);
  return 0;
}

ErrorCode listDirectory(const std::u16string& path,
                        std::vector<std::u16string>& names) {
  names.clear();
  std::unique_ptr<DIR, DirectoryCloser> directory(
      opendir(nativePath(path).c_str()));
  if (!directory) {
    return errno;
  }
  for (;;) {
    errno = 0;
    const dirent* item = readdir(directory.get());
    // At the end errno is still 0, so this returns success; on an error, names keeps the entries
    // gathered so far.
    if (item == nullptr) {
      return errno;
    }
    std::string_view name = item->d_name;
    if (name != "." && name != "..") {
      names.push_back(decodeUtf8Escaped(name));
    }
  }
}

ErrorCode readLink(const std::u16string& path, std::u16string& text) {
  const std::string link = nativePath(path);
  // readlink neither terminates nor reports truncation, so a result that fills the buffer may be
  // cut short: 256 bytes returned grows the buffer to 512 and the call is repeated.
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
      return errno;
    }
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      text = decodeUtf8Escaped(buffer);
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

ErrorCode resolvedPath(const std::u16string& path, std::u16string& result) {
  // With a null buffer realpath allocates the result with malloc, which std::free releases when
  // resolved goes out of scope.
  std::unique_ptr<char, decltype(&std::free)> resolved(
      realpath(nativePath(path).c_str(), nullptr), &std::free);
  if (!resolved) {
    return errno;
  }
  result = decodeUtf8Escaped(resolved.get());
  return 0;
}

SourceFile::~SourceFile() {
  if (handle_ >= 0) {
    ::close(descriptor(handle_));
  }
}

ErrorCode SourceFile::open(const std::u16string& path) {
  int fd = retryOnInterrupt([&] {
    // O_NONBLOCK keeps a FIFO or device from blocking the open itself; fstat below then rejects
    // anything but a regular file.
    return ::open(nativePath(path).c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd < 0) {
    // Under O_NOFOLLOW a final symbolic link fails with ELOOP, which is reported as EINVAL like
    // any other non-regular file.
    return errno == ELOOP ? EINVAL : errno;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    ErrorCode code = errno;
    ::close(fd);
    return code;
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return EINVAL;
  }
  handle_ = fd;
  return 0;
}

ErrorCode SourceFile::read(void* buffer, std::size_t count,
                           std::size_t& delivered) {
  ssize_t got = retryOnInterrupt(
      [&] { return ::read(descriptor(handle_), buffer, count); });
  if (got < 0) {
    delivered = 0;
    return errno;
  }
  // A delivered count of 0 with result 0 means end of file; short reads are passed on, not
  // completed here.
  delivered = static_cast<std::size_t>(got);
  return 0;
}

ErrorCode SourceFile::measure(std::uint64_t& size) const {
  struct stat status {};
  if (fstat(descriptor(handle_), &status) != 0) {
    return errno;
  }
  size = static_cast<std::uint64_t>(status.st_size);
  return 0;
}

TargetFile::~TargetFile() {
  if (handle_ >= 0) {
    ::close(descriptor(handle_));
  }
}

ErrorCode TargetFile::create(const std::u16string& path) {
  int fd = retryOnInterrupt([&] {
    // O_EXCL makes creation fail with EEXIST when anything, even a dangling link, already exists
    // at the path; mode 0666 is narrowed by the umask.
    return ::open(nativePath(path).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  });
  if (fd < 0) {
    return errno;
  }
  handle_ = fd;
  return 0;
}

ErrorCode TargetFile::write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  // Loops over partial writes; a write that returns 0 yields EIO so the loop cannot spin forever.
  while (count > 0) {
    ssize_t put = retryOnInterrupt(
        [&] { return ::write(descriptor(handle_), bytes, count); });
    if (put <= 0) {
      return put < 0 ? errno : EIO;
    }
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

ErrorCode TargetFile::writeAt(std::uint64_t offset, const void* data,
                              std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    // pwrite leaves the descriptor's file offset unchanged, so writeAt calls do not move where
    // write continues.
    ssize_t put = retryOnInterrupt([&] {
      return pwrite(descriptor(handle_), bytes, count,
                    static_cast<off_t>(offset));
    });
    if (put <= 0) {
      return put < 0 ? errno : EIO;
    }
    bytes += put;
    offset += static_cast<std::uint64_t>(put);
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

ErrorCode TargetFile::setPermissions(std::uint32_t permissions) {
  return fchmod(descriptor(handle_), static_cast<mode_t>(permissions)) == 0
             ? 0
             : errno;
}

ErrorCode TargetFile::sync() {
  return retryOnInterrupt([&] { return fsync(descriptor(handle_)); }) == 0
             ? 0
             : errno;
}

// handle_ is cleared before closing so the destructor never closes the descriptor again, even when
// close reports an error.
ErrorCode TargetFile::close() {
  int fd = descriptor(handle_);
  handle_ = -1;
  return ::close(fd) == 0 ? 0 : errno;
}

ErrorCode makeDirectory(const std::u16string& path) {
  return mkdir(nativePath(path).c_str(), 0777) == 0 ? 0 : errno;
}

ErrorCode renameReplacing(const std::u16string& from,
                          const std::u16string& to) {
  // rename replaces an existing target in one step, but only within one file system.
  return rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0 ? 0
                                                                       : errno;
}

// A path that is already missing counts as removed, and a file or symlink is unlinked without
// looking at its target.
ErrorCode removeTree(const std::u16string& path) {
  const std::string target = nativePath(path);
  struct stat status {};
  if (lstat(target.c_str(), &status) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (!S_ISDIR(status.st_mode)) {
    return unlink(target.c_str()) == 0 ? 0 : errno;
  }
  if (ErrorCode code = removeBelow(target); code != 0) {
    return code;
  }
  return rmdir(target.c_str()) == 0 ? 0 : errno;
}

}  // namespace quarrow::platform
