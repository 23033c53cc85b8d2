#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pack/pack_command.h"
#include "platform/console_output.h"
#include "text/utf.h"

// Linked with -municode: the arguments arrive as UTF-16, and reach the
// option parser as UTF-8 that keeps even lone surrogates, so that every path
// converts back exactly.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    std::wstring_view argument(argv[i]);
    arguments.push_back(quarrow::encodeUtf8Generalized(
        std::u16string(argument.begin(), argument.end())));
  }
  // No translation of line ends: a file's bytes go out as they are.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  auto out = quarrow::platform::standardOutput();
  auto err = quarrow::platform::standardError();
  return quarrow::pack::runPack(
      arguments,
      [](const std::string& argument) {
        std::u16string wide = quarrow::decodeUtf8Generalized(argument);
        return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
      },
      *out, *err);
}
