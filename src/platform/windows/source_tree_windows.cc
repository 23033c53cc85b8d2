// Answers the packing layer's questions about a source tree and writes its output on Windows, with
// every path passed through callPath. statusOf opens the node, without following a link unless
// asked, and classifies it from the handle: symlinks and junctions become LinkLike, anything not
// on disk becomes Special, and NodeKind::Link is never produced here. SourceFile and TargetFile
// each own one handle kept as an intptr_t, -1 when none. removeTree walks directories with
// listDirectory and removes links without entering them.
#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system_rules_windows.h"
#include "platform/source_tree.h"
#include "platform/windows/win32_calls.h"

namespace quarrow::platform {
namespace {

using windows::callPath;
using windows::lastError;
using windows::toHandle;
using windows::wide;

static_assert(sizeof(wchar_t) == sizeof(char16_t));

constexpr ErrorCode kInvalidParameter = ERROR_INVALID_PARAMETER;
// ReadFile and WriteFile move at most this much per call.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

struct FindCloser {
  void operator()(HANDLE handle) const { FindClose(handle); }
};

// Only symbolic links and junctions count as links; any other reparse point is classified as a
// plain file or directory.
bool isLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

ErrorCode statusOf(const std::u16string& path, bool follow,
                   NodeStatus& status) {
  // Backup semantics lets CreateFileW open a directory; with follow false, the reparse-point flag
  // opens a link or junction itself instead of its target.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (!follow) {
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  }
  HANDLE opened =
      CreateFileW(callPath(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, flags, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  ScopedHandle file(opened);
  status = NodeStatus{};
  // A pipe, console or other device is reported as Special before any disk information is asked
  // for; its size and identity stay zero.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    status.kind = NodeKind::Special;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) {
    return lastError();
  }
  // Volume serial plus the 64-bit file index name the node; permissions and ownerExecutable keep
  // their zero defaults from the reset above.
  status.identity = {information.dwVolumeSerialNumber,
                     (std::uint64_t{information.nFileIndexHigh} << 32) |
                         information.nFileIndexLow};
  status.size = (std::uint64_t{information.nFileSizeHigh} << 32) |
                information.nFileSizeLow;
  const DWORD attributes = information.dwFileAttributes;
  if (!follow && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag,
                                      sizeof(tag))) {
      return lastError();
    }
    if (isLinkTag(tag.ReparseTag)) {
      status.kind = NodeKind::LinkLike;
      return 0;
    }
  }
  status.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                    ? NodeKind::Directory
                    : NodeKind::File;
  return 0;
}

}  // namespace

const char kNameEncoding[] = "UTF-16";

ErrorCode nodeStatus(const std::u16string& path, NodeStatus& status) {
  return statusOf(path, false, status);
}

ErrorCode followedStatus(const std::u16string& path, NodeStatus& status) {
  return statusOf(path, true, status);
}

ErrorCode listDirectory(const std::u16string& path,
                        std::vector<std::u16string>& names) {
  names.clear();
  std::u16string pattern = path;
  if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') {
    pattern += u'\\';
  }
  pattern += u'*';
  WIN32_FIND_DATAW found{};
  HANDLE first = FindFirstFileExW(callPath(pattern).c_str(), FindExInfoBasic,
                                  &found, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
  if (first == INVALID_HANDLE_VALUE) {
    ErrorCode code = lastError();
    // A drive's root has no "." or "..": empty, it has nothing at all.
    return code == ERROR_FILE_NOT_FOUND ? 0 : code;
  }
  std::unique_ptr<void, FindCloser> search(first);
  do {
    std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") {
      names.emplace_back(name.begin(), name.end());
    }
  } while (FindNextFileW(search.get(), &found));
  // ERROR_NO_MORE_FILES is the normal end; any other code means the listing stopped early, with
  // the names gathered so far left in names.
  ErrorCode code = lastError();
  return code == ERROR_NO_MORE_FILES ? 0 : code;
}

ErrorCode readLink(const std::u16string& /*path*/, std::u16string& text) {
  // Links are refused on Windows before anything asks for their text.
  text.clear();
  return ERROR_NOT_SUPPORTED;
}

ErrorCode resolvedPath(const std::u16string& path, std::u16string& result) {
  HANDLE opened =
      CreateFileW(callPath(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  ScopedHandle file(opened);
  // The call gives the length without terminator when the buffer fits and the needed size with it
  // when not: a 300-unit path first answers 301, the buffer grows to 301, and the second call
  // answers 300.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(
        file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      return lastError();
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length);
  }
  std::u16string text(buffer.begin(), buffer.end());
  if (text.starts_with(u"\\\\?\\UNC\\")) {
    text = u"\\\\" + text.substr(8);
  } else if (text.starts_with(u"\\\\?\\")) {
    text = text.substr(4);
  }
  result = std::move(text);
  return 0;
}

SourceFile::~SourceFile() {
  if (handle_ != -1) {
    CloseHandle(toHandle(handle_));
  }
}

ErrorCode SourceFile::open(const std::u16string& path) {
  // The reparse-point flag keeps a link from being followed; sequential scan suits reading from
  // start to end.
  HANDLE opened = CreateFileW(
      callPath(path).c_str(), GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
      nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  ScopedHandle file(opened);
  BY_HANDLE_FILE_INFORMATION information{};
  // A device or pipe is refused before any byte is read, so reading never waits on it; the
  // ScopedHandle closes the handle on every refusal.
  if (GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return kInvalidParameter;
  }
  // A reparse point is refused when its tag is a link's or cannot be read; other reparse points
  // are read as ordinary file data.
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag,
                                      sizeof(tag)) ||
        isLinkTag(tag.ReparseTag)) {
      return kInvalidParameter;
    }
  }
  handle_ = reinterpret_cast<std::intptr_t>(file.release());
  return 0;
}

ErrorCode SourceFile::read(void* buffer, std::size_t count,
                           std::size_t& delivered) {
  DWORD got = 0;
  // One call of at most 1 GiB, so delivered can be below count before the end; at the end of the
  // file ReadFile succeeds with 0 bytes.
  auto asked = static_cast<DWORD>(std::min(count, kMaxTransfer));
  delivered = 0;
  if (!ReadFile(toHandle(handle_), buffer, asked, &got, nullptr)) {
    return lastError();
  }
  delivered = got;
  return 0;
}

ErrorCode SourceFile::measure(std::uint64_t& size) const {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(toHandle(handle_), &length)) {
    return lastError();
  }
  size = static_cast<std::uint64_t>(length.QuadPart);
  return 0;
}

TargetFile::~TargetFile() {
  if (handle_ != -1) {
    CloseHandle(toHandle(handle_));
  }
}

ErrorCode TargetFile::create(const std::u16string& path) {
  HANDLE opened =
      CreateFileW(callPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  handle_ = reinterpret_cast<std::intptr_t>(opened);
  return 0;
}

ErrorCode TargetFile::write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    DWORD put = 0;
    auto asked = static_cast<DWORD>(std::min(count, kMaxTransfer));
    if (!WriteFile(toHandle(handle_), bytes, asked, &put, nullptr)) {
      return lastError();
    }
    if (put == 0) {
      return ERROR_WRITE_FAULT;
    }
    bytes += put;
    count -= put;
  }
  return 0;
}

ErrorCode TargetFile::writeAt(std::uint64_t offset, const void* data,
                              std::size_t count) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  // Moving the file pointer means a later write continues right after this data, not where the
  // previous write ended.
  if (!SetFilePointerEx(toHandle(handle_), position, nullptr, FILE_BEGIN)) {
    return lastError();
  }
  return write(data, count);
}

ErrorCode TargetFile::setPermissions(std::uint32_t /*permissions*/) {
  return 0;
}

ErrorCode TargetFile::sync() {
  return FlushFileBuffers(toHandle(handle_)) ? 0 : lastError();
}

ErrorCode TargetFile::close() {
  HANDLE handle = toHandle(handle_);
  // The member is reset before closing, so the destructor never closes the same handle again, even
  // when CloseHandle fails.
  handle_ = -1;
  return CloseHandle(handle) ? 0 : lastError();
}

ErrorCode makeDirectory(const std::u16string& path) {
  return CreateDirectoryW(callPath(path).c_str(), nullptr) ? 0 : lastError();
}

ErrorCode renameReplacing(const std::u16string& from,
                          const std::u16string& to) {
  // Write-through makes the call return only once the rename has reached the disk, which counts
  // when a rename is what puts a finished file in place.
  return MoveFileExW(callPath(from).c_str(), callPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : lastError();
}

ErrorCode removeTree(const std::u16string& path) {
  const std::wstring target = callPath(path);
  // GetFileAttributesW describes a link itself, so a link to a directory shows both the directory
  // and reparse-point bits and is never entered.
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    ErrorCode code = lastError();
    return windows::isNotFound(code) ? 0 : code;
  }
  // DeleteFileW refuses a read-only file, so the bit is cleared first.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(target.c_str(),
                       attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return DeleteFileW(target.c_str()) ? 0 : lastError();
  }
  // A link or junction goes itself; what it leads to stays.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    std::vector<std::u16string> names;
    if (ErrorCode code = listDirectory(path, names); code != 0) {
      return code;
    }
    for (const std::u16string& name : names) {
      // The first failing child stops the walk; whatever was removed before it stays removed.
      if (ErrorCode code = removeTree(path + u'\\' + name); code != 0) {
        return code;
      }
    }
  }
  // For a link or junction this removes the reparse point alone; for a real directory it runs only
  // after every child is gone.
  return RemoveDirectoryW(target.c_str()) ? 0 : lastError();
}

}  // namespace quarrow::platform
