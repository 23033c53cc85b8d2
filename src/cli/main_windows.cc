#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

// Linked with -municode: the arguments arrive as UTF-16, as Windows keeps
// them.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    std::wstring_view argument(argv[i]);
    arguments.emplace_back(argument.begin(), argument.end());
  }
  std::cerr.setf(std::ios::unitbuf);
  // The usage and success lines are wide text for the wide standard output;
  // they are plain ASCII, so widening each byte is exact.
  std::ostringstream lines;
  int exitCode = quarrow::cli::runCommandLine(arguments, lines, std::cerr);
  std::wstring wideLines;
  for (char c : lines.str()) {
    wideLines.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }
  if (!wideLines.empty()) {
    std::wcout << wideLines;
  }
  return exitCode;
}
