// quarrow-pack: packs a directory into an archive through the public
// library.

#include "pack/pack_command.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "packer/ordering_list.h"
#include "packer/source_walk.h"
#include "platform/fs.h"
#include "quarrow/quarrow.h"

namespace quarrow::pack {
namespace {

constexpr char kProgram[] = "quarrow-pack";
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// Writes to one output; once the reader has gone, the rest is dropped.
void writeText(Output& output, std::string_view text) {
  if (output.writeText(text) == inspect::WriteOutcome::Failed) {
    throw std::runtime_error("cannot write the output: " + output.failure());
  }
}

std::string readOrderingFile(const std::filesystem::path& path) {
  const std::u16string file = platform::fromNativePath(path);
  platform::InputFile input;
  if (!input.open(file)) {
    throw std::runtime_error(packer::shownPath(path.string()) +
                             ": cannot open the ordering list");
  }
  std::optional<std::uint64_t> size = input.size();
  std::string contents;
  auto buffer = std::make_unique_for_overwrite<char[]>(kReadPiece);
  for (std::uint64_t at = 0; size && at < *size;) {
    std::size_t got = input.readAt(at, buffer.get(), kReadPiece);
    if (got == 0) {
      break;
    }
    contents.append(buffer.get(), got);
    at += got;
  }
  if (!size || contents.size() != *size) {
    throw std::runtime_error(packer::shownPath(path.string()) +
                             ": cannot read the ordering list");
  }
  return contents;
}

}  // namespace

int runPack(const std::vector<std::string>& arguments,
            const ArgumentPath& argumentPath, Output& out, Output& err) {
  CLI::App app("Packs a directory into an ASAR archive.", kProgram);
  app.allow_windows_style_options(false);
  app.set_version_flag("--version",
                       std::string(kProgram) + " " + std::string(version()));
  app.failure_message(CLI::FailureMessage::help);

  PackOptions options;
  std::string ordering;
  std::string source;
  std::string archive;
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

  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& failure) {
    std::ostringstream outText;
    std::ostringstream errText;
    int code = app.exit(failure, outText, errText);
    try {
      writeText(out, outText.str());
      writeText(err, errText.str());
    } catch (const std::exception&) {
      return kExitFailure;
    }
    return code == 0 ? kExitSuccess : kExitFailure;
  }

  try {
    if (!ordering.empty()) {
      options.ordering =
          packer::parseOrderingList(readOrderingFile(argumentPath(ordering)));
    }
    PackSummary summary =
        packArchive(argumentPath(source), argumentPath(archive), options);
    std::string line = "Packed " + std::to_string(summary.files) + " files (" +
                       std::to_string(summary.unpacked) + " unpacked, " +
                       std::to_string(summary.links) + " links) and " +
                       std::to_string(summary.directories) + " directories, " +
                       std::to_string(summary.bytes) + " bytes, into " +
                       packer::shownPath(archive) + "; header SHA-256 " +
                       summary.headerSha256;
    if (summary.orderingUnmatched > 0) {
      line += "; " + std::to_string(summary.orderingUnmatched) +
              " ordering lines matched nothing";
    }
    writeText(out, line + "\n");
    return kExitSuccess;
  } catch (const std::exception& failure) {
    try {
      writeText(err, std::string(kProgram) + ": " + failure.what() + "\n");
    } catch (const std::exception&) {
    }
    return kExitFailure;
  }
}

}  // namespace quarrow::pack
