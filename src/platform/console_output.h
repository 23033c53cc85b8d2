#ifndef QUARROW_PLATFORM_CONSOLE_OUTPUT_H_
#define QUARROW_PLATFORM_CONSOLE_OUTPUT_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Writes to one output for a command. Once the reader has gone, the rest is
// dropped and the run goes on, so that the exit code is what it would have
// been; a write that fails otherwise throws std::runtime_error "cannot write
// the output: " and the system's words.
class OutputWriter {
 public:
  explicit OutputWriter(Output& output) : output_(output) {}

  void text(std::string_view text) {
    if (!closed_) {
      settle(output_.writeText(text));
    }
  }
  void bytes(std::string_view bytes) {
    if (!closed_) {
      settle(output_.writeBytes(bytes));
    }
  }

 private:
  void settle(WriteOutcome outcome) {
    if (outcome == WriteOutcome::Closed) {
      closed_ = true;
    } else if (outcome == WriteOutcome::Failed) {
      throw std::runtime_error("cannot write the output: " + output_.failure());
    }
  }

  Output& output_;
  bool closed_ = false;
};

// The process's standard output and standard error. A reader that has gone
// away (a closed pipe) is Closed, never an error; on POSIX the caller
// ignores SIGPIPE so that it is no signal either.
std::unique_ptr<Output> standardOutput();
std::unique_ptr<Output> standardError();

// Turns an argument, as a command received it, into a path.
using ArgumentPath = std::function<std::filesystem::path(const std::string&)>;

// A command that writes text and bytes: its arguments, argument 0 included,
// in UTF-8 (on POSIX the bytes as they came, on Windows generalised UTF-8
// that keeps lone surrogates); answers the exit code.
using ConsoleCommand = int (*)(const std::vector<std::string>& arguments,
                               const ArgumentPath& argumentPath, Output& out,
                               Output& err);

// The whole main of such a command, with the process's arguments (wide on
// Windows) and standard streams. On POSIX a closed pipe and a file-size
// limit fail writes instead of ending the process; on Windows the streams
// carry bytes untranslated.
int runConsoleCommand(int argc,
                      const std::filesystem::path::value_type* const* argv,
                      ConsoleCommand command);

}  // namespace quarrow::platform

#endif  // QUARROW_PLATFORM_CONSOLE_OUTPUT_H_
