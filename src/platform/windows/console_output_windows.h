#ifndef QUARROW_PLATFORM_WINDOWS_CONSOLE_OUTPUT_WINDOWS_H_
#define QUARROW_PLATFORM_WINDOWS_CONSOLE_OUTPUT_WINDOWS_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/console_output.h"

namespace quarrow::platform::windows {

// Writes UTF-16 text to a console; false when the console refuses it.
using ConsoleWriter = std::function<bool(std::u16string_view)>;

// A standard stream of a command. Text goes to a console through
// `console` as its characters, when the stream is one; anywhere else, and
// bytes always, go out as they are.
class HandleOutput : public Output {
 public:
  // `handle` is a HANDLE; `console` is empty when the handle is no console.
  HandleOutput(void* handle, ConsoleWriter console);

  // The standard stream `which` (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE), with
  // WriteConsoleW when it is a console.
  static HandleOutput standard(unsigned long which);

  WriteOutcome writeText(std::string_view text) override;
  WriteOutcome writeBytes(std::string_view bytes) override;
  std::string failure() const override;

 private:
  void* handle_;
  ConsoleWriter console_;
  unsigned long error_ = 0;
};

}  // namespace quarrow::platform::windows

#endif  // QUARROW_PLATFORM_WINDOWS_CONSOLE_OUTPUT_WINDOWS_H_
