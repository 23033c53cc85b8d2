// Packs a directory tree into an archive, for samples and benchmarks:
//   quarrow_pack <directory> <archive> [--unpacked SUFFIX]... [--link
//   PATH=TEXT]...
// Files whose relative path ends in one of the suffixes go to
// "<archive>.unpacked"; each --link adds a link entry.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "support/archive_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: quarrow_pack <directory> <archive> [--unpacked SUFFIX]... "
        "[--link PATH=TEXT]...\n");
    return 2;
  }
  std::vector<std::string> suffixes;
  quarrow::test::PackOptions options;
  for (int i = 3; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    std::string value = argv[i + 1];
    if (flag == "--unpacked") {
      suffixes.push_back(value);
    } else if (flag == "--link" && value.find('=') != std::string::npos) {
      options.links[value.substr(0, value.find('='))] =
          value.substr(value.find('=') + 1);
    } else {
      std::fprintf(stderr, "quarrow_pack: unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  options.unpacked = [&suffixes](const std::string& relative) {
    for (const auto& suffix : suffixes) {
      if (relative.ends_with(suffix)) {
        return true;
      }
    }
    return false;
  };
  try {
    quarrow::test::packTree(argv[1], argv[2], options);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "quarrow_pack: %s\n", failure.what());
    return 1;
  }
  return 0;
}
