#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "text/utf.h"

int main(int argc, char** argv) {
  // A file-size limit must fail the write, not kill the process; and a
  // closed pipe must not turn a finished run into a killed one.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::u16string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(quarrow::decodeUtf8Escaped(argv[i]));
  }
  std::cerr.setf(std::ios::unitbuf);
  return quarrow::cli::runCommandLine(arguments, std::cout, std::cerr);
}
