#ifndef QUARROW_PACK_PACK_COMMAND_H_
#define QUARROW_PACK_PACK_COMMAND_H_

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/console_output.h"

namespace quarrow::pack {

// quarrow-pack's exit codes: every failure is 2.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 2;

using platform::ArgumentPath;

// The whole quarrow-pack program: `arguments` holds argument 0 and the rest,
// each in UTF-8 (on POSIX the bytes as they came). Returns the exit code.
int runPack(const std::vector<std::string>& arguments,
            const ArgumentPath& argumentPath, platform::Output& out,
            platform::Output& err);

}  // namespace quarrow::pack

#endif  // QUARROW_PACK_PACK_COMMAND_H_
