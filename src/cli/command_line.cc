#include "cli/command_line.h"

#include <exception>

#include "platform/file_system.h"
#include "quarrow/quarrow.h"

namespace quarrow::cli {
namespace {

constexpr char kUsageLine[] =
    "Usage: quarrow.exe <archive.asar> <output-directory>\n";
constexpr char kSuccessLine[] = "ASAR extraction completed successfully.\n";
constexpr char kFailurePrefix[] = "ASAR extraction failed: ";

}  // namespace

int runCommandLine(const std::vector<std::u16string>& arguments,
                   std::ostream& out, std::ostream& err) {
  if (arguments.size() != 3) {
    out << kUsageLine;
    return arguments.size() == 2 ? kExitSuccess : kExitUsage;
  }
  try {
    // The archive is closed by the time the call returns or throws, so
    // before any result line is written.
    extractArchive(platform::toNativePath(arguments[1]),
                   platform::toNativePath(arguments[2]));
    out << kSuccessLine;
    return kExitSuccess;
  } catch (const std::exception& failure) {
    err << kFailurePrefix << failure.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace quarrow::cli
