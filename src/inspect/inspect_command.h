#ifndef QUARROW_INSPECT_INSPECT_COMMAND_H_
#define QUARROW_INSPECT_INSPECT_COMMAND_H_

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/console_output.h"

namespace quarrow::inspect {

// quarrow-inspect's exit codes: 1 is a finding of verify, not a failure.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFinding = 1;
inline constexpr int kExitFailure = 2;

using platform::ArgumentPath;

// The whole quarrow-inspect program: `arguments` holds argument 0 and the
// rest, each in UTF-8 (on POSIX the bytes as they came). Returns the exit
// code.
int runInspect(const std::vector<std::string>& arguments,
               const ArgumentPath& argumentPath, platform::Output& out,
               platform::Output& err);

}  // namespace quarrow::inspect

#endif  // QUARROW_INSPECT_INSPECT_COMMAND_H_
