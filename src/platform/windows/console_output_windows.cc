// Sends a command's standard output and error to their Windows handles. HandleOutput::standard
// asks GetConsoleMode whether a handle is a console; if it is, text is decoded from UTF-8 and
// written as UTF-16 through WriteConsoleW, and otherwise text and bytes both go through WriteFile
// unchanged. Each failed write keeps its system error in the object for failure() to describe.
// runConsoleCommand converts the wide arguments to generalized UTF-8, builds both outputs and
// hands them to the command along with a converter back to native paths.
#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include "platform/windows/console_output_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "text/utf.h"

namespace quarrow::platform::windows {
namespace {

// WriteFile and WriteConsoleW count in 32 bits; pieces stay well below.
constexpr std::size_t kMaxPiece = std::size_t{1} << 20;

}  // namespace

HandleOutput::HandleOutput(void* handle, ConsoleWriter console)
    : handle_(handle), console_(std::move(console)) {}

HandleOutput HandleOutput::standard(unsigned long which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(handle, &mode)) {
    // A file or pipe fails GetConsoleMode, and a null or invalid handle is never asked; each of
    // these gets no console writer and takes the byte path.
    return HandleOutput(handle, nullptr);
  }
  return HandleOutput(handle, [handle](std::u16string_view text) {
    while (!text.empty()) {
      auto piece = static_cast<DWORD>(std::min(text.size(), kMaxPiece));
      DWORD written = 0;
      if (!WriteConsoleW(handle, text.data(), piece, &written, nullptr) ||
          written == 0) {
        return false;
      }
      // written counts UTF-16 units, so the rest of the text follows; a zero count ends the loop
      // as a refusal instead of spinning.
      text.remove_prefix(written);
    }
    return true;
  });
}

WriteOutcome HandleOutput::writeText(std::string_view text) {
  if (!console_) {
    return writeBytes(text);
  }
  // Generalized decoding keeps lone surrogates, so text made from a path reaches the console with
  // the same units.
  if (console_(decodeUtf8Generalized(text))) {
    return WriteOutcome::Written;
  }
  // The console writer returns right after WriteConsoleW fails, so the last error is still that
  // call's.
  error_ = GetLastError();
  return WriteOutcome::Failed;
}

WriteOutcome HandleOutput::writeBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    auto piece = static_cast<DWORD>(std::min(bytes.size(), kMaxPiece));
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), bytes.data(), piece, &written,
                   nullptr) ||
        written == 0) {
      error_ = GetLastError();
      // The reading end of a pipe has gone: each of these can say so.
      return error_ == ERROR_NO_DATA || error_ == ERROR_BROKEN_PIPE ||
                     error_ == ERROR_PIPE_NOT_CONNECTED
                 ? WriteOutcome::Closed
                 : WriteOutcome::Failed;
    }
    bytes.remove_prefix(written);
  }
  return WriteOutcome::Written;
}

// Meaningful only after a write has returned Failed or Closed; before any failure error_ is 0.
std::string HandleOutput::failure() const {
  return systemMessage(static_cast<ErrorCode>(error_));
}

}  // namespace quarrow::platform::windows

namespace quarrow::platform {

std::unique_ptr<Output> standardOutput() {
  return std::make_unique<windows::HandleOutput>(
      windows::HandleOutput::standard(STD_OUTPUT_HANDLE));
}

std::unique_ptr<Output> standardError() {
  return std::make_unique<windows::HandleOutput>(
      windows::HandleOutput::standard(STD_ERROR_HANDLE));
}

int runConsoleCommand(int argc, const wchar_t* const* argv,
                      ConsoleCommand command) {
  // The arguments reach the option parser as UTF-8 that keeps even lone
  // surrogates, so that every path converts back exactly.
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    std::wstring_view argument(argv[i]);
    arguments.push_back(encodeUtf8Generalized(
        std::u16string(argument.begin(), argument.end())));
  }
  // No translation of line ends: a file's bytes go out as they are.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::unique_ptr<Output> out = standardOutput();
  std::unique_ptr<Output> err = standardError();
  return command(
      arguments,
      [](const std::string& argument) {
        // The inverse of the argument conversion above, so a path argument reaches the command
        // with exactly the UTF-16 units it came with.
        std::u16string wide = decodeUtf8Generalized(argument);
        return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
      },
      *out, *err);
}

}  // namespace quarrow::platform
