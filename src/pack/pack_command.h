#ifndef QUARROW_PACK_PACK_COMMAND_H_
#define QUARROW_PACK_PACK_COMMAND_H_

#include <string>
#include <vector>

#include "inspect/inspect_command.h"
#include "inspect/output.h"

namespace quarrow::pack {

using inspect::ArgumentPath;
using inspect::Output;

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 2;

// The whole quarrow-pack program: `arguments` holds argument 0 and the rest,
// each in UTF-8 (on POSIX the bytes as they came). Returns the exit code.
int runPack(const std::vector<std::string>& arguments,
            const ArgumentPath& argumentPath, Output& out, Output& err);

}  // namespace quarrow::pack

#endif  // QUARROW_PACK_PACK_COMMAND_H_
