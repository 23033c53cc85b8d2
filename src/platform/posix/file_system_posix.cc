#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/file_system.h"
#include "platform/file_system_rules.h"
#include "platform/path.h"
#include "platform/path_rules_common.h"
#include "platform/posix/posix_calls.h"
#include "text/utf.h"

namespace quarrow {

const path::PathRules& path::native = path::posix::rules;

}  // namespace quarrow

namespace quarrow::platform {
namespace {

using posix::descriptor;
using posix::nativePath;
using posix::retryOnInterrupt;

// The native bytes of one name inside a held directory, in storage that
// each thread reuses: no name costs an allocation of its own. Valid until
// the thread's next call.
const char* nativeName(std::u16string_view name) {
  thread_local std::string bytes;
  encodeUtf8EscapedTo(bytes, name);
  return bytes.c_str();
}

int directoryDescriptor(DirectoryHandle directory) {
  return static_cast<int>(directory);
}

constexpr std::size_t kWritePieceSize = std::size_t{64} << 10;

// copy_file_range: copies up to `count` bytes from `in` to `out` inside the
// kernel, at the offsets given, or at the file position for a null offset.
// A system without it refuses every copy with ENOSYS.
ssize_t copyFileRange(int in, std::int64_t* inOffset, int out,
                      std::int64_t* outOffset, std::size_t count) {
#if defined(__linux__)
  loff_t inAt = inOffset != nullptr ? *inOffset : 0;
  loff_t outAt = outOffset != nullptr ? *outOffset : 0;
  ssize_t moved =
      copy_file_range(in, inOffset != nullptr ? &inAt : nullptr, out,
                      outOffset != nullptr ? &outAt : nullptr, count, 0);
  if (inOffset != nullptr) {
    *inOffset = inAt;
  }
  if (outOffset != nullptr) {
    *outOffset = outAt;
  }
  return moved;
#else
  (void)in;
  (void)inOffset;
  (void)out;
  (void)outOffset;
  (void)count;
  errno = ENOSYS;
  return -1;
#endif
}

FileIdentity identityFrom(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev),
          static_cast<std::uint64_t>(status.st_ino)};
}

// Owns a descriptor; closes it when it goes out of scope.
class ScopedDescriptor {
 public:
  ScopedDescriptor() = default;
  ~ScopedDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
  }
  // Closes now, and answers 0 or the close's code.
  ErrorCode close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_ = -1;
};

// Opens `path` with `flags`, without blocking (a FIFO swapped in cannot
// stall the run) and, with O_CREAT, with `mode`, then judges what was
// opened: 0 for a regular file, whose status lands in `status`; EINVAL for
// anything else; else the system's code.
// `path` is looked up from `directory` (AT_FDCWD for the current one).
ErrorCode openRegularFile(int directory, const char* path, int flags,
                          mode_t mode, ScopedDescriptor& file,
                          struct stat& status) {
  file.reset(retryOnInterrupt([&] {
    return ::openat(directory, path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    mode);
  }));
  if (file.get() < 0 || fstat(file.get(), &status) != 0) {
    return errno;
  }
  return S_ISREG(status.st_mode) ? 0 : EINVAL;
}

// A copy keeps the source's permission bits but never set-user-ID,
// set-group-ID or sticky: a copy made by root must not become a privileged
// program.
constexpr mode_t kCopiedPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;

// The kernel copies at most this much per call.
constexpr std::size_t kMaxKernelCopy = std::size_t{1} << 30;

// The codes by which copy_file_range says that it will not copy between two
// files at all; the copy then goes on through a buffer. An unpacked copy
// takes every other code as its failure, with the code the standard copy
// reports.
bool kernelRefusesCopy(int code) {
  return code == ENOSYS || code == EXDEV || code == EINVAL ||
         code == EOPNOTSUPP;
}

// Extraction's chunks only need a way that works: a descriptor the kernel
// will not copy from or to (EBADF, as for a file opened for appending)
// sends them through the buffer as well.
bool kernelRefusesChunkCopy(int code) {
  return kernelRefusesCopy(code) || code == EBADF;
}

// What copy_file_range made of a request.
struct KernelCopy {
  std::uint64_t moved = 0;
  // Why it stopped short: the source ended (0), or the call's errno.
  int stop = 0;
  // The kernel will not copy between these files (by `refuses`).
  bool refused = false;
};

// Copies `count` bytes from `in` at `*inOffset` to `out` at `*outOffset`
// (its file position for a null offset) inside the kernel, until all have
// moved, the source ends, or a call fails.
KernelCopy copyInKernel(int in, std::int64_t* inOffset, int out,
                        std::int64_t* outOffset, std::uint64_t count,
                        bool (*refuses)(int code)) {
  KernelCopy copy;
  while (copy.moved < count) {
    auto asked = static_cast<std::size_t>(
        std::min<std::uint64_t>(count - copy.moved, kMaxKernelCopy));
    ssize_t moved = retryOnInterrupt(
        [&] { return copyFileRange(in, inOffset, out, outOffset, asked); });
    if (moved <= 0) {
      copy.stop = moved < 0 ? errno : 0;
      copy.refused = moved < 0 && refuses(copy.stop);
      break;
    }
    copy.moved += static_cast<std::uint64_t>(moved);
  }
  return copy;
}

// Moves exactly `count` bytes from the start of `in` to the start of `out`:
// inside the kernel where it can, else in small pieces. A source that ends
// early gives EIO; bytes past `count` are never read.
ErrorCode copyContent(int in, int out, std::uint64_t count) {
  std::int64_t inOffset = 0;
  std::int64_t outOffset = 0;
  KernelCopy copy =
      copyInKernel(in, &inOffset, out, &outOffset, count, kernelRefusesCopy);
  if (copy.moved == count) {
    return 0;
  }
  if (!copy.refused) {
    return copy.stop == 0 ? EIO : copy.stop;
  }
  // The pieces carry on from where the kernel stopped.
  std::uint64_t done = copy.moved;
  auto buffer = std::make_unique_for_overwrite<char[]>(kWritePieceSize);
  while (done < count) {
    auto piece = static_cast<std::size_t>(
        std::min<std::uint64_t>(count - done, kWritePieceSize));
    auto at = static_cast<off_t>(done);
    ssize_t got =
        retryOnInterrupt([&] { return pread(in, buffer.get(), piece, at); });
    if (got <= 0) {
      return got == 0 ? EIO : errno;
    }
    for (ssize_t put = 0; put < got;) {
      ssize_t wrote = retryOnInterrupt([&] {
        return pwrite(out, buffer.get() + put,
                      static_cast<std::size_t>(got - put), at + put);
      });
      if (wrote <= 0) {
        return wrote == 0 ? EIO : errno;
      }
      put += wrote;
    }
    done += static_cast<std::uint64_t>(got);
  }
  return 0;
}

// Cuts the last `moved` bytes that a failed copy appended, so that the file
// ends where the chunk began. False when that fails.
bool takeBack(std::intptr_t handle, std::size_t moved) {
  if (moved == 0) {
    return true;
  }
  int fd = descriptor(handle);
  off_t end = lseek(fd, 0, SEEK_CUR);
  if (end < 0 || static_cast<std::uint64_t>(end) < moved) {
    return false;
  }
  off_t start = end - static_cast<off_t>(moved);
  return retryOnInterrupt([&] { return ftruncate(fd, start); }) == 0 &&
         lseek(fd, start, SEEK_SET) == start;
}

// One step of createDirectories: make `path`, accepting an existing directory.
ErrorCode makeOneDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) {
    return 0;
  }
  int code = errno;
  if (code != EEXIST) {
    return code;
  }
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return errno;
  }
  return S_ISDIR(status.st_mode) ? 0 : EEXIST;
}

}  // namespace

std::u16string fromNativePath(const std::filesystem::path& path) {
  return decodeUtf8Escaped(path.native());
}

std::filesystem::path toNativePath(std::u16string_view path) {
  return nativePath(path);
}

bool sameNativeName(std::u16string_view a, std::u16string_view b) {
  // Only surrogates give one name two spellings: strict UTF-8 is one to one
  // on everything else. The other spelling need hold none: escaped bytes
  // (U+DCEC U+DCA0 U+DC80) can spell a character (U+C800) as well as the
  // three-byte form of a lone surrogate.
  auto aliasable = [](std::u16string_view name) {
    return std::any_of(name.begin(), name.end(), [](char16_t unit) {
      return unit >= 0xD800 && unit <= 0xDFFF;
    });
  };
  if (a == b) {
    return true;
  }
  return (aliasable(a) || aliasable(b)) &&
         encodeUtf8Escaped(a) == encodeUtf8Escaped(b);
}

bool isNotFound(ErrorCode code) {
  return code == ENOENT || code == ENOTDIR;
}

std::string systemMessage(ErrorCode code) {
  return trimSystemMessage(std::strerror(code));
}

std::string narrowPathText(std::u16string_view path) {
  return nativePath(path);
}

std::string shownNarrowText(std::string_view text, ShownForm form) {
  return showBytes(text, form);
}

std::string shownPath(const std::filesystem::path& path, ShownForm form) {
  return showBytes(path.native(), form);
}

ErrorCode absolutePath(std::u16string_view path, std::u16string& result) {
  if (path.empty()) {
    result.clear();
    return 0;
  }
  if (path::posix::rules.isSeparator(path.front())) {
    result = path::posix::normalizeAbsolute(path);
    return 0;
  }
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) {
    return error.value();
  }
  std::u16string joined =
      path::posix::rules.appendPath(decodeUtf8Escaped(current.native()), path);
  result = path::posix::normalizeAbsolute(joined);
  return 0;
}

ErrorCode isDirectory(const std::u16string& path, bool& result) {
  result = false;
  struct stat status {};
  if (stat(nativePath(path).c_str(), &status) != 0) {
    int code = errno;
    return isNotFound(code) ? 0 : code;
  }
  result = S_ISDIR(status.st_mode);
  return 0;
}

ErrorCode createDirectories(const std::u16string& path) {
  if (path.empty()) {
    return ENOENT;
  }
  // Most calls name a directory whose parent exists: one step settles them,
  // and the step-by-step rule below could only end the same way.
  if (makeOneDirectory(nativePath(path)) == 0) {
    return 0;
  }
  DirectoryStepCodes codes(isNotFound);
  for (std::size_t length :
       directoryPrefixLengths(path, path::posix::rules.rootLength(path),
                              path::common::kPosixSyntax)) {
    codes.add(makeOneDirectory(
        nativePath(std::u16string_view(path).substr(0, length))));
  }
  return codes.result();
}

namespace {

// copyFile onto `to`, looked up from `directory` (AT_FDCWD for a path).
CopyResult copyFileAt(const std::string& from, int directory, const char* to,
                      const FileIdentity& protectedFile) {
  // The look-ups, in the order and with the codes of the standard copy.
  struct stat targetStatus {};
  const bool targetExists = fstatat(directory, to, &targetStatus, 0) == 0;
  if (!targetExists && !isNotFound(errno)) {
    return {errno};
  }
  struct stat sourceStatus {};
  if (stat(from.c_str(), &sourceStatus) != 0) {
    return {errno};
  }
  if (!S_ISREG(sourceStatus.st_mode) ||
      (targetExists && !S_ISREG(targetStatus.st_mode))) {
    return {EINVAL};
  }
  if (targetExists &&
      identityFrom(targetStatus) == identityFrom(sourceStatus)) {
    return {EEXIST};
  }

  // Then the same judgements on what was opened: either path may name
  // something else by now. No O_TRUNC: nothing is cut before what was
  // opened has been judged.
  ScopedDescriptor input;
  if (ErrorCode code = openRegularFile(AT_FDCWD, from.c_str(), O_RDONLY, 0,
                                       input, sourceStatus);
      code != 0) {
    return {code};
  }
  ScopedDescriptor output;
  if (ErrorCode code = openRegularFile(directory, to, O_WRONLY | O_CREAT,
                                       S_IWUSR, output, targetStatus);
      code != 0) {
    return {code};
  }
  const FileIdentity opened = identityFrom(targetStatus);
  if (opened == identityFrom(sourceStatus)) {
    return {EEXIST};
  }
  if (opened == protectedFile) {
    return {0, true};
  }
  if (retryOnInterrupt([&] { return ftruncate(output.get(), 0); }) != 0 ||
      fchmod(output.get(), sourceStatus.st_mode & kCopiedPermissionBits) != 0) {
    return {errno};
  }
  if (ErrorCode code =
          copyContent(input.get(), output.get(),
                      static_cast<std::uint64_t>(sourceStatus.st_size));
      code != 0) {
    return {code};
  }
  return {output.close()};
}

}  // namespace

CopyResult copyFile(const std::u16string& source, const std::u16string& target,
                    const FileIdentity& protectedFile) {
  return copyFileAt(nativePath(source), AT_FDCWD, nativePath(target).c_str(),
                    protectedFile);
}

CopyResult copyFile(const std::u16string& source, DirectoryHandle targetParent,
                    std::u16string_view targetName,
                    const FileIdentity& protectedFile) {
  // The source's bytes first: the name's storage is reused by the next call.
  const std::string from = nativePath(source);
  return copyFileAt(from, directoryDescriptor(targetParent),
                    nativeName(targetName), protectedFile);
}

std::optional<FileIdentity> identityOf(const std::u16string& path) {
  struct stat status {};
  if (stat(nativePath(path).c_str(), &status) != 0) {
    return std::nullopt;
  }
  return identityFrom(status);
}

std::optional<FileIdentity> identityOf(DirectoryHandle parent,
                                       std::u16string_view name) {
  struct stat status {};
  if (fstatat(directoryDescriptor(parent), nativeName(name), &status, 0) != 0) {
    return std::nullopt;
  }
  return identityFrom(status);
}

namespace {

// Flags that hold a directory only to find names in it: no read permission
// is needed, as none is to look a name up by path.
#if defined(O_PATH)
constexpr int kHoldFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kHoldFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Descriptors that held directories leave free below the process's limit:
// the copy of a file needs two, and the caller may need some of its own.
constexpr rlim_t kFreeDescriptors = 16;

bool outOfDescriptors(int code) {
  return code == EMFILE || code == ENFILE;
}

// The process's limit on descriptors as last read; 0 before the first
// read. A run reads it again when it starts (holdDirectory) and whenever a
// descriptor comes near it, so a limit lowered between runs counts, and a
// run holding thousands of directories asks the system once.
std::atomic<rlim_t> knownDescriptorLimit{0};

// Whether holding `fd` would leave too few descriptors. Descriptors come
// lowest number first, so a high one means that few are left.
bool leavesTooFewDescriptors(int fd, bool readLimit) {
  const auto number = static_cast<rlim_t>(fd);
  const rlim_t known = knownDescriptorLimit.load(std::memory_order_relaxed);
  if (!readLimit && known != 0 &&
      (known == RLIM_INFINITY || number + kFreeDescriptors < known)) {
    return false;
  }
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return true;
  }
  knownDescriptorLimit.store(limit.rlim_cur, std::memory_order_relaxed);
  return limit.rlim_cur != RLIM_INFINITY &&
         number + kFreeDescriptors >= limit.rlim_cur;
}

// Holds `path`, looked up from `directory`; -1 with errno on failure, and
// EMFILE when holding it would leave too few descriptors. `readLimit` reads
// the limit on descriptors anew.
int holdAt(int directory, const char* path, int extraFlags,
           bool readLimit = false) {
  int fd = retryOnInterrupt(
      [&] { return ::openat(directory, path, kHoldFlags | extraFlags); });
  if (fd >= 0 && leavesTooFewDescriptors(fd, readLimit)) {
    ::close(fd);
    errno = EMFILE;
    return -1;
  }
  return fd;
}

}  // namespace

DirectoryHandle holdDirectory(const std::u16string& path) {
  int fd = holdAt(AT_FDCWD, nativePath(path).c_str(), 0, true);
  return fd < 0 ? kNoDirectory : fd;
}

void releaseDirectory(DirectoryHandle directory) {
  if (directory != kNoDirectory) {
    ::close(directoryDescriptor(directory));
  }
}

DirectoryStep makeDirectoryIn(DirectoryHandle parent,
                              std::u16string_view name) {
  const int at = directoryDescriptor(parent);
  const char* native = nativeName(name);
  const bool made = mkdirat(at, native, 0777) == 0;
  if (!made && errno != EEXIST) {
    return {errno};
  }
  // Made here: what stands at the name now must be that directory, never a
  // link that something put in its place. Found there: links are followed,
  // as createDirectories' look-up follows them.
  int fd = holdAt(at, native, made ? O_NOFOLLOW : 0);
  if (fd >= 0) {
    return {0, fd};
  }
  int code = errno;
  if (outOfDescriptors(code)) {
    return {};
  }
  if (!made) {
    // The codes of createDirectories' own look-up of what stands there.
    struct stat status {};
    if (fstatat(at, native, &status, 0) != 0) {
      return {errno};
    }
    code = S_ISDIR(status.st_mode) ? code : EEXIST;
  }
  return {code};
}

InputFile::~InputFile() {
  if (isOpen()) {
    close(descriptor(handle_));
  }
}

bool InputFile::open(const std::u16string& path) {
  // Non-blocking, so that a FIFO without a writer cannot stall the run.
  int fd = retryOnInterrupt([&] {
    return ::open(nativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  });
  if (fd < 0) {
    return false;
  }
  struct stat status {};
  // A directory opens fine on POSIX but is no archive.
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(fd);
    return false;
  }
  handle_ = fd;
  identity_ = identityFrom(status);
  return true;
}

ErrorCode InputFile::openRegular(const std::u16string& path) {
  ScopedDescriptor file;
  struct stat status {};
  if (ErrorCode code = openRegularFile(AT_FDCWD, nativePath(path).c_str(),
                                       O_RDONLY, 0, file, status);
      code != 0) {
    return code;
  }
  handle_ = file.release();
  identity_ = identityFrom(status);
  return 0;
}

std::optional<std::uint64_t> InputFile::size() const {
  off_t end = lseek(descriptor(handle_), 0, SEEK_END);
  if (end < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(end);
}

std::size_t InputFile::readAt(std::uint64_t offset, void* buffer,
                              std::size_t count) const {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    std::uint64_t at = offset + done;
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      break;
    }
    ssize_t got = retryOnInterrupt([&] {
      return pread(descriptor(handle_), bytes + done, count - done,
                   static_cast<off_t>(at));
    });
    if (got <= 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

OutputFile::~OutputFile() {
  if (handle_ != kClosed) {
    ::close(descriptor(handle_));
  }
}

namespace {

// What OutputFile::create opened at `native`, looked up from `directory`:
// a descriptor; kMadeEmpty for an empty file made in one step with nothing
// left open; -1 on any failure.
constexpr int kMadeEmpty = -2;

int openOutputAt(int directory, const char* native,
                 const FileIdentity& protectedFile, std::uint64_t size) {
  // An empty file in one call, where opening and closing take two. Like an
  // exclusive open it fails on anything that is there, a dangling link
  // included, and then the way below meets and judges that.
  if (size == 0 && retryOnInterrupt([&] {
                     return mknodat(directory, native, S_IFREG | 0666, 0);
                   }) == 0) {
    return kMadeEmpty;
  }
  // A file that this open makes is new, empty and regular, and cannot be the
  // protected file, which exists already: there is nothing to judge or cut.
  // Truncating an empty new file would also cost ext4 a flush at close.
  int fd = retryOnInterrupt([&] {
    return ::openat(
        directory, native,
        O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  });
  if (fd >= 0) {
    return fd;
  }
  // Whatever is there already, or whatever went wrong, the careful path
  // below judges it. No O_TRUNC: what the path names is judged before
  // anything is cut.
  ScopedDescriptor file;
  struct stat status {};
  if (openRegularFile(directory, native, O_WRONLY | O_CREAT, 0666, file,
                      status) != 0 ||
      identityFrom(status) == protectedFile ||
      retryOnInterrupt([&] { return ftruncate(file.get(), 0); }) != 0) {
    return -1;
  }
  return file.release();
}

}  // namespace

bool OutputFile::create(const std::u16string& path,
                        const FileIdentity& protectedFile, std::uint64_t size) {
  close();
  int fd =
      openOutputAt(AT_FDCWD, nativePath(path).c_str(), protectedFile, size);
  if (fd >= 0) {
    handle_ = fd;
  }
  return fd != -1;
}

bool OutputFile::create(DirectoryHandle parent, std::u16string_view name,
                        const FileIdentity& protectedFile, std::uint64_t size) {
  close();
  int fd = openOutputAt(directoryDescriptor(parent), nativeName(name),
                        protectedFile, size);
  if (fd >= 0) {
    handle_ = fd;
  }
  return fd != -1;
}

bool OutputFile::write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    // Measured on Linux: the page cache takes pieces of this size several
    // times faster than whole 1 MiB chunks.
    std::size_t piece = std::min(count, kWritePieceSize);
    ssize_t put = retryOnInterrupt(
        [&] { return ::write(descriptor(handle_), bytes, piece); });
    if (put <= 0) {
      return false;
    }
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

CopyOutcome OutputFile::copyChunk(const InputFile& source, std::uint64_t offset,
                                  std::size_t count) {
  if (fastCopyRefused_ ||
      offset >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) -
              count) {
    return copyChunkThroughBuffer(source, offset, count);
  }
  auto position = static_cast<std::int64_t>(offset);
  KernelCopy copy =
      copyInKernel(descriptor(source.nativeHandle()), &position,
                   descriptor(handle_), nullptr, count, kernelRefusesChunkCopy);
  if (copy.moved == count) {
    return CopyOutcome::Copied;
  }
  // Refused before anything moved: the kernel will not copy between these
  // files at all.
  if (copy.refused && copy.moved == 0) {
    fastCopyRefused_ = true;
  } else if (!takeBack(handle_, copy.moved)) {
    // The chunk's bytes cannot be taken back: no write may follow them.
    return source.readAt(offset, buffer(), count) == count
               ? CopyOutcome::WriteFailed
               : CopyOutcome::SourceEnded;
  }
  // The chunk again through the buffer: it meets its failure, if any, at the
  // step and with the outcome a plain read and write would.
  return copyChunkThroughBuffer(source, offset, count);
}

bool OutputFile::close() {
  if (handle_ == kClosed) {
    return true;
  }
  int fd = descriptor(handle_);
  handle_ = kClosed;
  return ::close(fd) == 0;
}

}  // namespace quarrow::platform
