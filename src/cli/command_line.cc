#include "cli/command_line.h"

#include <exception>

#include "archive/archive_extractor.h"

namespace quarrow {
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
    // The extractor is gone, and with it the open archive, before any result
    // line is written.
    {
      ArchiveExtractor extractor(arguments[1], arguments[2]);
      extractor.run();
    }
    out << kSuccessLine;
    return kExitSuccess;
  } catch (const std::exception& failure) {
    err << kFailurePrefix << failure.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace quarrow
