#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "pack/pack_command.h"

namespace {

// A standard stream as a descriptor: text and bytes alike go out as bytes.
class DescriptorOutput : public quarrow::inspect::Output {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}

  quarrow::inspect::WriteOutcome writeText(std::string_view text) override {
    return writeBytes(text);
  }
  quarrow::inspect::WriteOutcome writeBytes(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t put = write(fd_, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        error_ = put < 0 ? errno : EIO;
        return error_ == EPIPE ? quarrow::inspect::WriteOutcome::Closed
                               : quarrow::inspect::WriteOutcome::Failed;
      }
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return quarrow::inspect::WriteOutcome::Written;
  }
  std::string failure() const override { return std::strerror(error_); }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away must end the output, not the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments(argv, argv + argc);
  DescriptorOutput out(STDOUT_FILENO);
  DescriptorOutput err(STDERR_FILENO);
  return quarrow::pack::runPack(
      arguments,
      [](const std::string& argument) {
        return std::filesystem::path(argument);
      },
      out, err);
}
