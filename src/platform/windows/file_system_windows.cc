#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include "platform/windows/file_system_windows.h"

#include <locale.h>
#include <windows.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system_rules.h"
#include "platform/file_system_rules_windows.h"
#include "platform/path.h"
#include "platform/windows/win32_calls.h"

namespace quarrow {

const path::PathRules& path::native = path::windows::rules;

}  // namespace quarrow

namespace quarrow::platform {
namespace {

using windows::callPath;
using windows::lastError;
using windows::toHandle;
using windows::wide;

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// The first size offered to GetFullPathNameW: MAX_PATH.
constexpr DWORD kFirstFullPathSize = 260;
// ReadFile and WriteFile move at most this much per call; their counts are
// 32-bit.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

constexpr WORD kUsEnglish = 0x0409;
constexpr WORD kNeutralLanguage = 0;

std::intptr_t fromHandle(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

FileIdentity identityFrom(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          (std::uint64_t{information.nFileIndexHigh} << 32) |
              information.nFileIndexLow};
}

// Opens what `path` names, links followed, only to ask about it; works for
// directories too.
HANDLE openForQuery(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// The attributes of what `path` names. GetFileAttributesExW describes a link
// itself, so for a reparse point the target is opened and asked instead.
ErrorCode attributesOf(const std::wstring& path, DWORD& attributes) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    return lastError();
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    attributes = data.dwFileAttributes;
    return 0;
  }
  HANDLE opened = openForQuery(path);
  if (opened == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  ScopedHandle target(opened);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(target.get(), &information)) {
    return lastError();
  }
  attributes = information.dwFileAttributes;
  return 0;
}

// One step of createDirectories: make `path`, accepting an existing
// directory.
ErrorCode makeOneDirectory(const std::wstring& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) {
    return 0;
  }
  ErrorCode code = lastError();
  if (code != windows::kErrorAlreadyExists) {
    return code;
  }
  DWORD attributes = 0;
  if (ErrorCode query = attributesOf(path, attributes); query != 0) {
    return query;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
             ? 0
             : windows::kErrorAlreadyExists;
}

// True when `path` opens as something other than a disk file. A reserved
// name such as NUL, CON or COM1 opens a device in whatever directory it
// stands.
bool opensAsDevice(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool device = GetFileType(file) != FILE_TYPE_DISK;
  CloseHandle(file);
  return device;
}

struct LocalFreer {
  void operator()(char* buffer) const { LocalFree(buffer); }
};

// The system's text for `code` in `language`, untrimmed; empty when the
// system has none in that language.
std::string formatMessage(DWORD code, DWORD language) {
  char* buffer = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, language, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::unique_ptr<char, LocalFreer> owner(buffer);
  if (length == 0 || buffer == nullptr) {
    return {};
  }
  return std::string(buffer, length);
}

// The language of the system's default locale, or nothing when it cannot be
// found.
std::optional<DWORD> systemDefaultLanguage() {
  DWORD language = 0;
  int written = GetLocaleInfoEx(
      LOCALE_NAME_SYSTEM_DEFAULT, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER,
      reinterpret_cast<LPWSTR>(&language), sizeof language / sizeof(wchar_t));
  if (written == 0) {
    return std::nullopt;
  }
  return language;
}

// The code page of path texts in messages: UTF-8 when the C library's
// locale uses it, else the one the file functions use.
UINT narrowCodePage() {
  if (___lc_codepage_func() == CP_UTF8) {
    return CP_UTF8;
  }
  return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

int convertToNarrow(UINT codePage, DWORD flags, const std::wstring& text,
                    char* buffer, int size) {
  return WideCharToMultiByte(codePage, flags, text.data(),
                             static_cast<int>(text.size()), buffer, size,
                             nullptr, nullptr);
}

}  // namespace

namespace windows {

std::string narrowText(std::u16string_view text, unsigned int codePage) {
  if (text.empty() ||
      text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  std::wstring wideText = wide(text);
  // No best fit: a character the code page lacks shows as its default
  // character, never as a look-alike that names another file.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  int size = convertToNarrow(codePage, flags, wideText, nullptr, 0);
  if (size == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    size = convertToNarrow(codePage, flags, wideText, nullptr, 0);
  }
  if (size <= 0) {
    return {};
  }
  std::string result(static_cast<std::size_t>(size), '\0');
  int written = convertToNarrow(codePage, flags, wideText, result.data(), size);
  result.resize(static_cast<std::size_t>(std::max(written, 0)));
  return result;
}

}  // namespace windows

std::u16string fromNativePath(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  return std::u16string(native.begin(), native.end());
}

std::filesystem::path toNativePath(std::u16string_view path) {
  return wide(path);
}

bool isNotFound(ErrorCode code) {
  return windows::isNotFound(code);
}

std::string systemMessage(ErrorCode code) {
  auto id = static_cast<DWORD>(code);
  std::string text = formatMessage(id, kUsEnglish);
  if (text.empty()) {
    if (std::optional<DWORD> language = systemDefaultLanguage()) {
      text = formatMessage(id, *language);
    }
  }
  if (text.empty()) {
    text = formatMessage(id, kNeutralLanguage);
  }
  return trimSystemMessage(text);
}

std::string narrowPathText(std::u16string_view path) {
  return windows::narrowText(path, narrowCodePage());
}

std::string shownNarrowText(std::string_view text, ShownForm form) {
  if (text.empty() ||
      text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  // The text is in the code page that failure messages are made in.
  const UINT codePage = narrowCodePage();
  const auto length = static_cast<int>(text.size());
  int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (size <= 0) {
    return {};
  }
  std::wstring wideText(static_cast<std::size_t>(size), L'\0');
  size = MultiByteToWideChar(codePage, 0, text.data(), length, wideText.data(),
                             size);
  wideText.resize(static_cast<std::size_t>(std::max(size, 0)));
  return showUtf16(std::u16string(wideText.begin(), wideText.end()), form);
}

std::string shownPath(const std::filesystem::path& path, ShownForm form) {
  const std::wstring& native = path.native();
  return showUtf16(std::u16string(native.begin(), native.end()), form);
}

bool sameNativeName(std::u16string_view a, std::u16string_view b) {
  return a == b;
}

ErrorCode absolutePath(std::u16string_view path, std::u16string& result) {
  result.clear();
  if (path.empty()) {
    return 0;
  }
  std::wstring input = wide(path);
  std::wstring full(kFirstFullPathSize, L'\0');
  // The call answers the length when the result fits, and the size it needs
  // (terminator included) when it does not.
  for (;;) {
    auto offered = static_cast<DWORD>(full.size());
    DWORD reported =
        GetFullPathNameW(input.c_str(), offered, full.data(), nullptr);
    if (reported == 0) {
      return lastError();
    }
    full.resize(reported);
    if (reported < offered) {
      break;
    }
  }
  result.assign(full.begin(), full.end());
  return 0;
}

ErrorCode isDirectory(const std::u16string& path, bool& result) {
  result = false;
  DWORD attributes = 0;
  if (ErrorCode code = attributesOf(callPath(path), attributes); code != 0) {
    return windows::isNotFound(code) ? 0 : code;
  }
  result = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return 0;
}

ErrorCode createDirectories(const std::u16string& path) {
  if (path.empty()) {
    return windows::kErrorPathNotFound;
  }
  std::vector<std::size_t> lengths = windows::directoryPrefixLengths(path);
  // The last step is tried first: most calls name a directory whose parent
  // exists, and then the other steps could only end the same way.
  if (lengths.empty() || makeOneDirectory(callPath(path)) == 0) {
    return 0;
  }
  DirectoryStepCodes codes(windows::isNotFound);
  for (std::size_t length : lengths) {
    codes.add(makeOneDirectory(
        callPath(std::u16string_view(path).substr(0, length))));
  }
  return codes.result();
}

// The protected file is the caller's to check before the call: CopyFileW
// opens the target itself.
CopyResult copyFile(const std::u16string& source, const std::u16string& target,
                    const FileIdentity&) {
  std::wstring from = callPath(source);
  std::wstring to = callPath(target);
  // CopyFileW copies into a device as readily as into a file, and reads from
  // one until it ends: a printer port, a console, a serial line. Like the
  // standard copy, refuse a source or target that is no regular file.
  if (opensAsDevice(from) || opensAsDevice(to)) {
    return {ERROR_INVALID_PARAMETER};
  }
  if (CopyFileW(from.c_str(), to.c_str(), FALSE)) {
    return {};
  }
  return {lastError()};
}

std::optional<FileIdentity> identityOf(const std::u16string& path) {
  HANDLE opened = openForQuery(callPath(path));
  if (opened == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  ScopedHandle file(opened);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) {
    return std::nullopt;
  }
  return identityFrom(information);
}

// Windows goes by path: the long-path forms keep every call's meaning at
// any length, and no directory is held. The calls on a held directory are
// therefore never made; they refuse.
DirectoryHandle holdDirectory(const std::u16string&) {
  return kNoDirectory;
}

void releaseDirectory(DirectoryHandle) {}

DirectoryStep makeDirectoryIn(DirectoryHandle, std::u16string_view) {
  return {ERROR_INVALID_HANDLE};
}

std::optional<FileIdentity> identityOf(DirectoryHandle, std::u16string_view) {
  return std::nullopt;
}

CopyResult copyFile(const std::u16string&, DirectoryHandle, std::u16string_view,
                    const FileIdentity&) {
  return {ERROR_INVALID_HANDLE};
}

InputFile::~InputFile() {
  if (isOpen()) {
    CloseHandle(toHandle(handle_));
  }
}

namespace {

// Opens `path` for reading; others may go on reading, writing and even
// renaming the file.
HANDLE openForReading(const std::u16string& path) {
  return CreateFileW(callPath(path).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool InputFile::open(const std::u16string& path) {
  HANDLE file = openForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  // A device may have no information to give; it keeps the empty identity,
  // which no disk file, and so no extracted file, ever has.
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information)) {
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      CloseHandle(file);
      return false;
    }
    identity_ = identityFrom(information);
  }
  handle_ = fromHandle(file);
  return true;
}

ErrorCode InputFile::openRegular(const std::u16string& path) {
  HANDLE file = openForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    return lastError();
  }
  ScopedHandle owner(file);
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return ERROR_INVALID_PARAMETER;
  }
  identity_ = identityFrom(information);
  handle_ = fromHandle(owner.release());
  return 0;
}

std::optional<std::uint64_t> InputFile::size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(toHandle(handle_), &size) || size.QuadPart < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t InputFile::readAt(std::uint64_t offset, void* buffer,
                              std::size_t count) const {
  HANDLE file = toHandle(handle_);
  // Only a disk file can be read by position; a console or a pipe would
  // wait for input instead.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return 0;
  }
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    std::uint64_t at = offset + done;
    if (at < offset) {
      break;
    }
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    auto asked = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
    DWORD got = 0;
    if (!ReadFile(file, bytes + done, asked, &got, &position) || got == 0) {
      break;
    }
    done += got;
  }
  return done;
}

OutputFile::~OutputFile() {
  if (handle_ != kClosed) {
    CloseHandle(toHandle(handle_));
  }
}

bool OutputFile::create(const std::u16string& path,
                        const FileIdentity& protectedFile,
                        std::uint64_t /*size*/) {
  if (handle_ != kClosed) {
    CloseHandle(toHandle(handle_));
    handle_ = kClosed;
  }
  // OPEN_ALWAYS, not CREATE_ALWAYS: what the path names is judged before
  // anything is cut. A reserved name such as NUL or COM1.txt opens a device.
  HANDLE file = CreateFileW(callPath(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  ScopedHandle owner(file);
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      identityFrom(information) == protectedFile) {
    return false;
  }
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(file)) {
    return false;
  }
  handle_ = fromHandle(owner.release());
  return true;
}

bool OutputFile::create(DirectoryHandle, std::u16string_view,
                        const FileIdentity&, std::uint64_t) {
  return false;
}

bool OutputFile::write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    auto asked = static_cast<DWORD>(std::min(count, kMaxTransfer));
    DWORD put = 0;
    if (!WriteFile(toHandle(handle_), bytes, asked, &put, nullptr) ||
        put == 0) {
      return false;
    }
    bytes += put;
    count -= put;
  }
  return true;
}

// Windows has no copy between two open files that could step aside like
// the plain way; every chunk goes through the buffer.
CopyOutcome OutputFile::copyChunk(const InputFile& source, std::uint64_t offset,
                                  std::size_t count) {
  return copyChunkThroughBuffer(source, offset, count);
}

bool OutputFile::close() {
  if (handle_ == kClosed) {
    return true;
  }
  HANDLE file = toHandle(handle_);
  handle_ = kClosed;
  return CloseHandle(file) != 0;
}

}  // namespace quarrow::platform
