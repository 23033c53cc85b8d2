#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/console_output.h"

namespace quarrow::platform {
namespace {

// A standard stream as a descriptor: text and bytes alike go out as bytes.
class DescriptorOutput : public Output {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}

  WriteOutcome writeText(std::string_view text) override {
    return writeBytes(text);
  }
  WriteOutcome writeBytes(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t put = write(fd_, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        error_ = put < 0 ? errno : EIO;
        return error_ == EPIPE ? WriteOutcome::Closed : WriteOutcome::Failed;
      }
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return WriteOutcome::Written;
  }
  std::string failure() const override { return std::strerror(error_); }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<Output> standardOutput() {
  return std::make_unique<DescriptorOutput>(STDOUT_FILENO);
}

std::unique_ptr<Output> standardError() {
  return std::make_unique<DescriptorOutput>(STDERR_FILENO);
}

int runConsoleCommand(int argc, const char* const* argv,
                      ConsoleCommand command) {
  // A reader that goes away must end the output, not the process; a
  // file-size limit must fail the write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments(argv, argv + argc);
  std::unique_ptr<Output> out = standardOutput();
  std::unique_ptr<Output> err = standardError();
  return command(
      arguments,
      [](const std::string& argument) {
        return std::filesystem::path(argument);
      },
      *out, *err);
}

}  // namespace quarrow::platform
