#ifndef QUARROW_PLATFORM_CONSOLE_OUTPUT_H_
#define QUARROW_PLATFORM_CONSOLE_OUTPUT_H_

#include <memory>
#include <string>
#include <string_view>

namespace quarrow::platform {

enum class WriteOutcome { Written, Closed, Failed };

// Standard output or standard error of a command that writes text and bytes.
class Output {
 public:
  virtual ~Output() = default;
  // Text in UTF-8, shown as text: on a Windows console as its characters.
  virtual WriteOutcome writeText(std::string_view text) = 0;
  // Bytes as they are.
  virtual WriteOutcome writeBytes(std::string_view bytes) = 0;
  // What the system said of the last failed write.
  virtual std::string failure() const = 0;
};

// The process's standard output and standard error. A reader that has gone
// away (a closed pipe) is Closed, never an error; on POSIX the caller
// ignores SIGPIPE so that it is no signal either.
std::unique_ptr<Output> standardOutput();
std::unique_ptr<Output> standardError();

}  // namespace quarrow::platform

#endif  // QUARROW_PLATFORM_CONSOLE_OUTPUT_H_
