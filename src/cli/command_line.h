#ifndef QUARROW_CLI_COMMAND_LINE_H_
#define QUARROW_CLI_COMMAND_LINE_H_

#include <ostream>
#include <string>
#include <vector>

namespace quarrow::cli {

// quarrow's exit codes: 1 is a failed extraction, 2 a wrong argument count.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The whole program: `arguments` holds argument 0 (the program name) and the
// rest. Writes the one result line, the usage or success line to `out` and
// the failure line to `err`, and returns the exit code.
int runCommandLine(const std::vector<std::u16string>& arguments,
                   std::ostream& out, std::ostream& err);

}  // namespace quarrow::cli

#endif  // QUARROW_CLI_COMMAND_LINE_H_
