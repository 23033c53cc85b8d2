#ifndef QUARROW_COMMAND_PARSE_ARGUMENTS_H_
#define QUARROW_COMMAND_PARSE_ARGUMENTS_H_

#include <CLI/CLI.hpp>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console_output.h"

// What the commands with options share: their parsing by CLI11.
namespace quarrow::command {

// Parses `arguments` (argument 0 included) with `app`. Where the parser has
// the last word (help, the version, a usage error), writes what it says and
// answers the exit code: `success` after help or the version, `failure`
// otherwise or when that cannot be written. Nothing when the command goes
// on.
inline std::optional<int> parseArguments(
    CLI::App& app, const std::vector<std::string>& arguments,
    platform::OutputWriter& output, platform::OutputWriter& error, int success,
    int failure) {
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& refused) {
    std::ostringstream outText;
    std::ostringstream errText;
    int code = app.exit(refused, outText, errText);
    try {
      output.text(outText.str());
      error.text(errText.str());
    } catch (const std::exception&) {
      return failure;
    }
    return code == 0 ? success : failure;
  }
  return std::nullopt;
}

}  // namespace quarrow::command

#endif  // QUARROW_COMMAND_PARSE_ARGUMENTS_H_
