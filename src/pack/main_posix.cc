#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pack/pack_command.h"
#include "platform/console_output.h"

int main(int argc, char** argv) {
  // A reader that goes away must end the output, not the process; a
  // file-size limit must fail the write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments(argv, argv + argc);
  std::unique_ptr<quarrow::platform::Output> out =
      quarrow::platform::standardOutput();
  std::unique_ptr<quarrow::platform::Output> err =
      quarrow::platform::standardError();
  return quarrow::pack::runPack(
      arguments,
      [](const std::string& argument) {
        return std::filesystem::path(argument);
      },
      *out, *err);
}
