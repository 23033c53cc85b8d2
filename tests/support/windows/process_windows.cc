#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/process.h"

namespace quarrow::test {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

// One argument as the C runtime's command-line parser reads it back:
// quoted, with the backslashes before a quotation mark doubled.
std::wstring quoteArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// Under Wine the build hands over the executable's path on the build host
// ("/..."); Wine's own kernel32 says where that lies for Windows programs.
std::wstring hostPathForWindows(const std::string& hostPath) {
  using ToDosName = WCHAR*(CDECL*)(LPCSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  FARPROC found = kernel == nullptr
                      ? nullptr
                      : GetProcAddress(kernel, "wine_get_dos_file_name");
  if (hostPath.empty() || hostPath.front() != '/' || found == nullptr) {
    return std::filesystem::path(hostPath).wstring();
  }
  auto toDosName = reinterpret_cast<ToDosName>(reinterpret_cast<void*>(found));
  WCHAR* dosName = toDosName(hostPath.c_str());
  if (dosName == nullptr) {
    return std::filesystem::path(hostPath).wstring();
  }
  std::wstring result(dosName);
  HeapFree(GetProcessHeap(), 0, dosName);
  return result;
}

// Reads a pipe to its end.
std::string drain(HANDLE pipe) {
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  return text;
}

// The child writes its standard streams in text mode, so each line ends in
// CR LF; read it back as text, as the line's reader on Windows would.
std::string fromTextMode(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      continue;
    }
    text.push_back(bytes[i]);
  }
  return text;
}

bool makePipe(ScopedHandle& readEnd, ScopedHandle& writeEnd) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readHandle = nullptr;
  HANDLE writeHandle = nullptr;
  if (!CreatePipe(&readHandle, &writeHandle, &inheritable, 0)) {
    return false;
  }
  readEnd.reset(readHandle);
  writeEnd.reset(writeHandle);
  // Only the child's end is inherited.
  return SetHandleInformation(readHandle, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

std::filesystem::path quarrowExecutable() {
  return hostPathForWindows(QUARROW_EXE_PATH);
}

std::filesystem::path inspectExecutable() {
  return hostPathForWindows(QUARROW_INSPECT_EXE_PATH);
}

ProcessResult runQuarrow(const std::vector<std::filesystem::path>& arguments,
                         const ProcessOptions& options) {
  if (options.fileSizeLimit) {
    ADD_FAILURE() << "a file-size limit exists only on POSIX";
    return {};
  }
  std::wstring program = options.executable.empty()
                             ? quarrowExecutable().wstring()
                             : options.executable.wstring();
  std::wstring commandLine = quoteArgument(program);
  for (const auto& argument : arguments) {
    commandLine += L' ';
    commandLine += quoteArgument(argument.wstring());
  }

  ScopedHandle outRead;
  ScopedHandle outWrite;
  ScopedHandle errRead;
  ScopedHandle errWrite;
  if (!makePipe(outRead, outWrite) || !makePipe(errRead, errWrite)) {
    ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
    return {};
  }
  // A reader that has gone before the child writes anything.
  if (options.outputClosed) {
    outRead.reset();
  }
  if (options.errorClosed) {
    errRead.reset();
  }
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  ScopedHandle nullInput(CreateFileW(L"NUL", GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr));
  if (nullInput.get() == INVALID_HANDLE_VALUE) {
    nullInput.release();
    ADD_FAILURE() << "cannot open NUL: " << GetLastError();
    return {};
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullInput.get();
  startup.hStdOutput = outWrite.get();
  startup.hStdError = errWrite.get();
  std::wstring directory = options.workingDirectory.wstring();
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                      TRUE, CREATE_NO_WINDOW, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup,
                      &process)) {
    ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    return {};
  }
  ScopedHandle processHandle(process.hProcess);
  CloseHandle(process.hThread);
  // The parent's copies of the write ends must go, or the reads never end.
  outWrite.reset();
  errWrite.reset();
  nullInput.reset();

  ProcessResult result;
  std::string outBytes;
  std::thread outReader([&] {
    if (outRead) {
      outBytes = drain(outRead.get());
    }
  });
  std::string errBytes = errRead ? drain(errRead.get()) : std::string();
  outReader.join();
  result.out = fromTextMode(outBytes);
  result.err = fromTextMode(errBytes);

  DWORD exitCode = 0;
  if (WaitForSingleObject(processHandle.get(), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(processHandle.get(), &exitCode)) {
    ADD_FAILURE() << "cannot wait for the child: " << GetLastError();
    return result;
  }
  result.exitCode = static_cast<int>(exitCode);
  return result;
}

}  // namespace quarrow::test
