// quarrow-inspect: lists an archive, reads one file out of it, and checks
// its integrity records, all through the public library.

#include "inspect/inspect_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "command/parse_arguments.h"
#include "platform/file_system.h"
#include "platform/sha256.h"
#include "quarrow/quarrow.h"
#include "text/utf.h"

namespace quarrow::inspect {
namespace {

// The CLI application's name, the prefix of every failure message and the start of the version
// text.
constexpr char kProgram[] = "quarrow-inspect";

using Writer = platform::OutputWriter;

// A path below the archive's root as it is shown, with '/' separators.
std::string shownPath(const std::filesystem::path& path,
                      ShownForm form = ShownForm::Text) {
  // Only where the preferred separator is not '/', as with Windows' '\\', is a copy of the native
  // text rewritten; there "a\\b.txt" is shown as "a/b.txt", and elsewhere the path goes through
  // unchanged.
  if constexpr (std::filesystem::path::preferred_separator != '/') {
    std::filesystem::path::string_type text = path.native();
    std::replace(text.begin(), text.end(),
                 std::filesystem::path::preferred_separator,
                 std::filesystem::path::value_type{'/'});
    return platform::shownPath(text, form);
  }
  return platform::shownPath(path, form);
}

// A JSON string of a path or of the library's text.
std::string jsonPath(const std::filesystem::path& path) {
  // The escaping is left to platform::shownPath with ShownForm::JsonString; only the quotation
  // marks are added here.
  return "\"" + shownPath(path, ShownForm::JsonString) + "\"";
}
std::string jsonText(std::string_view text) {
  return "\"" + platform::shownNarrowText(text, ShownForm::JsonString) + "\"";
}

// The library's text (a detail, a failure message): it can hold names.
std::string shownText(std::string_view text) {
  return platform::shownNarrowText(text, ShownForm::Text);
}

// One line per entry for `list`. In text a directory gets a trailing '/'; in JSON a file "a/b" of
// 3 bytes at offset 10 gives {"path": "a/b", "kind": "file", "size": 3, "offset": 10}.
std::string listLine(const Entry& entry, bool json) {
  if (!json) {
    return shownPath(entry.path) +
           (entry.kind == EntryKind::Directory ? "/\n" : "\n");
  }
  std::string line = "{\"path\": " + jsonPath(entry.path);
  switch (entry.kind) {
  case EntryKind::Directory:
    return line + ", \"kind\": \"directory\"}\n";
  case EntryKind::File:
    return line +
           ", \"kind\": \"file\", \"size\": " + std::to_string(entry.size) +
           ", \"offset\": " + std::to_string(entry.offset) + "}\n";
  // Leaves the switch to share the final return: kind "unpacked", with no size or offset.
  case EntryKind::UnpackedFile:
    break;
  }
  return line + ", \"kind\": \"unpacked\"}\n";
}

// Lower-case hex of the SHA-256 of `bytes`.
std::string hexSha256(std::string_view bytes) {
  platform::Sha256 hash;
  hash.update(bytes.data(), bytes.size());
  return platform::hexDigest(hash.finish());
}

// Unreadable breaks out to the final return, which therefore also names any value outside the
// listed enumerators.
const char* statusName(IntegrityStatus status) {
  switch (status) {
  case IntegrityStatus::Verified:
    return "verified";
  case IntegrityStatus::Differs:
    return "differs";
  case IntegrityStatus::NoRecord:
    return "no record";
  case IntegrityStatus::BadRecord:
    return "bad record";
  case IntegrityStatus::Unreadable:
    break;
  }
  return "unreadable";
}

// Tallies every report that verifyArchive hands over. JSON mode writes each report and no summary;
// text mode writes only problem reports and then a summary. Files without a record are counted but
// are not findings.
int verify(const std::filesystem::path& archive, bool json, Writer& out) {
  // One counter per IntegrityStatus, indexed by its underlying value, so the enumeration must have
  // five values numbered from 0.
  std::uint64_t counts[5] = {};
  verifyArchive(archive, [&](const IntegrityReport& report) {
    ++counts[static_cast<int>(report.status)];
    if (json) {
      out.text("{\"path\": " + jsonPath(report.path) + ", \"status\": \"" +
               statusName(report.status) +
               "\", \"detail\": " + jsonText(report.detail) + "}\n");
    } else if (report.status != IntegrityStatus::Verified &&
               report.status != IntegrityStatus::NoRecord) {
      out.text(std::string(statusName(report.status)) + " " +
               shownPath(report.path) + ": " + shownText(report.detail) + "\n");
    }
  });
  auto count = [&](IntegrityStatus status) {
    return counts[static_cast<int>(status)];
  };
  // The total is the sum of all five counters, one per file reported.
  std::uint64_t files = 0;
  for (std::uint64_t n : counts) {
    files += n;
  }
  if (!json) {
    out.text(
        std::to_string(files) +
        " files: " + std::to_string(count(IntegrityStatus::Verified)) +
        " verified, " + std::to_string(count(IntegrityStatus::Differs)) +
        " differ, " + std::to_string(count(IntegrityStatus::BadRecord)) +
        " bad records, " + std::to_string(count(IntegrityStatus::Unreadable)) +
        " unreadable, " + std::to_string(count(IntegrityStatus::NoRecord)) +
        " without a record\n");
  }
  bool findings = count(IntegrityStatus::Differs) != 0 ||
                  count(IntegrityStatus::BadRecord) != 0 ||
                  count(IntegrityStatus::Unreadable) != 0;
  return findings ? kExitFinding : kExitSuccess;
}

}  // namespace

// Declares four subcommands bound to shared variables, parses, then runs the one subcommand given.
// Any exception from the library becomes a message on `err` and kExitFailure.
int runInspect(const std::vector<std::string>& arguments,
               const ArgumentPath& argumentPath, platform::Output& out,
               platform::Output& err) {
  CLI::App app(
      "Lists, reads and verifies ASAR archives, and shows their "
      "headers.",
      kProgram);
  // Before the subcommands, which copy it: "/tmp/a.asar" is a path.
  app.allow_windows_style_options(false);
  // The version text is the program name, a space and the library's version().
  app.set_version_flag("--version",
                       std::string(kProgram) + " " + std::string(version()));
  // Exactly one subcommand: none or two is a parse error.
  app.require_subcommand(1);
  // On a parse error the help text is shown with the message.
  app.failure_message(CLI::FailureMessage::help);

  // `json` and `archive` are bound by several subcommands; only the parsed one fills them, so they
  // never clash.
  bool json = false;
  std::string archive;
  std::string entry;
  CLI::App* list = app.add_subcommand(
      "list", "Lists every path that extraction would write, in its order.");
  list->add_flag("--json", json, "JSON Lines: an object for each path");
  list->add_option("ARCHIVE", archive, "The archive")->required();
  CLI::App* cat = app.add_subcommand(
      "cat", "Writes the file that extraction would write at PATH.");
  cat->add_option("ARCHIVE", archive, "The archive")->required();
  cat->add_option("PATH", entry, "The file's path in the archive")->required();
  CLI::App* verifying = app.add_subcommand(
      "verify", "Checks every file against its integrity record.");
  verifying->add_flag("--json", json, "JSON Lines: an object for each file");
  verifying->add_option("ARCHIVE", archive, "The archive")->required();
  bool sha256 = false;
  CLI::App* header = app.add_subcommand(
      "header", "Writes the header text as stored, or its SHA-256.");
  header->add_flag("--sha256", sha256,
                   "The SHA-256 of the header text, in hex, instead");
  header->add_option("ARCHIVE", archive, "The archive")->required();

  Writer output(out);
  Writer error(err);
  // A code here means parsing alone settled the outcome; otherwise the chosen subcommand runs.
  if (std::optional<int> code = command::parseArguments(
          app, arguments, output, error, kExitSuccess, kExitFailure)) {
    return *code;
  }

  try {
    // Inside the try, so that an exception from turning the argument into a path is reported like
    // any other failure.
    const std::filesystem::path archivePath = argumentPath(archive);
    if (list->parsed()) {
      listArchive(archivePath, [&](const Entry& item) {
        output.text(listLine(item, json));
      });
      return kExitSuccess;
    }
    // Each piece readFile hands over is written as raw bytes, with no text conversion.
    if (cat->parsed()) {
      readFile(
          archivePath, argumentPath(entry),
          [&](std::span<const std::byte> piece) {
            output.bytes(std::string_view(
                reinterpret_cast<const char*>(piece.data()), piece.size()));
          });
      return kExitSuccess;
    }
    // Writes the stored header text as bytes, or with --sha256 only its hex digest and a newline.
    if (header->parsed()) {
      std::string text = readHeader(archivePath);
      if (sha256) {
        output.text(hexSha256(text) + "\n");
      } else {
        output.bytes(text);
      }
      return kExitSuccess;
    }
    // verify is the only subcommand left, since exactly one is required.
    return verify(archivePath, json, output);
  } catch (const std::exception& failure) {
    // Writing the message can itself throw; that is swallowed so that kExitFailure is still
    // returned.
    try {
      error.text(std::string(kProgram) + ": " + shownText(failure.what()) +
                 "\n");
    } catch (const std::exception&) {
    }
    return kExitFailure;
  }
}

}  // namespace quarrow::inspect
