// quarrow-pack: packs a directory into an archive through the public
// library.

#include "pack/pack_command.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "command/parse_arguments.h"
#include "pack/ordering_list.h"
#include "platform/file_system.h"
#include "quarrow/quarrow.h"

namespace quarrow::pack {
namespace {

// Used in the --version text, in the help, and as the prefix of every error line.
constexpr char kProgram[] = "quarrow-pack";

std::string shown(const std::filesystem::path& path) {
  return platform::shownPath(path, ShownForm::Text);
}

// Reads the whole ordering list into memory. Failing to open the file and failing to learn its
// size give the same "cannot open" message, while a short read gives "cannot read".
std::string readOrderingFile(const std::filesystem::path& path) {
  platform::InputFile input;
  std::optional<std::uint64_t> size;
  // Because of short-circuiting, the size is only asked for once the file has opened.
  if (!input.open(platform::fromNativePath(path)) || !(size = input.size())) {
    throw std::runtime_error(shown(path) + ": cannot open the ordering list");
  }
  std::string contents;
  auto buffer =
      std::make_unique_for_overwrite<char[]>(platform::kCopyChunkSize);
  if (!platform::readChunks(input, 0, *size, buffer.get(),
                            [&](const char* data, std::size_t count) {
                              contents.append(data, count);
                            })) {
    throw std::runtime_error(shown(path) + ": cannot read the ordering list");
  }
  return contents;
}

}  // namespace

int runPack(const std::vector<std::string>& arguments,
            const ArgumentPath& argumentPath, platform::Output& out,
            platform::Output& err) {
  CLI::App app("Packs a directory into an ASAR archive.", kProgram);
  // With Windows-style options off, an argument such as "/x" stays a positional path rather than
  // being taken for an option.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version",
                       std::string(kProgram) + " " + std::string(version()));
  // On a parse error the help text is printed along with the error.
  app.failure_message(CLI::FailureMessage::help);

  PackOptions options;
  std::string ordering;
  std::string source;
  std::string archive;
  // TakeAll keeps every repeat of the option, so "--unpack a --unpack b" gives both patterns, not
  // just the last.
  app.add_option("--unpack", options.unpack,
                 "Files matching GLOB go to ARCHIVE.unpacked")
      ->option_text("GLOB")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--unpack-dir", options.unpackDirs,
                 "Every file below a directory matching GLOB does too")
      ->option_text("GLOB")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--exclude", options.exclude,
                 "Files, directories and links matching GLOB are left out")
      ->option_text("GLOB")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--exclude-hidden", options.excludeHidden,
               "Names that begin with \".\" are left out");
  app.add_option("--ordering", ordering,
                 "The files named in FILE, one a line, come first in the data")
      ->option_text("FILE");
  app.add_option("SOURCE", source, "The directory to pack")->required();
  app.add_option("ARCHIVE", archive, "The archive to write")->required();

  platform::OutputWriter output(out);
  platform::OutputWriter error(err);
  // parseArguments returns a code when the run should stop here, such as after help, --version or
  // a bad argument. Otherwise the options are filled in.
  if (std::optional<int> code = command::parseArguments(
          app, arguments, output, error, kExitSuccess, kExitFailure)) {
    return *code;
  }

  try {
    // An empty --ordering value, given or not, means no ordering list is used.
    if (!ordering.empty()) {
      // Each argument is turned back into a native path through the platform's argumentPath before
      // it is used.
      options.ordering =
          parseOrderingList(readOrderingFile(argumentPath(ordering)));
    }
    PackSummary summary =
        packArchive(argumentPath(source), argumentPath(archive), options);
    // Gives, for example, "Packed 3 files (1 unpacked, 0 links) and 2 directories, 120 bytes, into
    // out.asar; header SHA-256 …".
    std::string line = "Packed " + std::to_string(summary.files) + " files (" +
                       std::to_string(summary.unpacked) + " unpacked, " +
                       std::to_string(summary.links) + " links) and " +
                       std::to_string(summary.directories) + " directories, " +
                       std::to_string(summary.bytes) + " bytes, into " +
                       shown(argumentPath(archive)) + "; header SHA-256 " +
                       summary.headerSha256;
    // The unmatched-line note is added only when at least one ordering line matched nothing.
    if (summary.orderingUnmatched > 0) {
      line += "; " + std::to_string(summary.orderingUnmatched) +
              " ordering lines matched nothing";
    }
    output.text(line + "\n");
    return kExitSuccess;
  } catch (const std::exception& failure) {
    // Writing the error can itself throw, for instance if the error stream is closed. That is
    // swallowed so the failure code is still returned.
    try {
      error.text(std::string(kProgram) + ": " +
                 platform::shownNarrowText(failure.what(), ShownForm::Text) +
                 "\n");
    } catch (const std::exception&) {
    }
    return kExitFailure;
  }
}

}  // namespace quarrow::pack
