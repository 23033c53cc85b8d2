// Runs a fuzzer's inputs once each, without libFuzzer, so that every build
// replays the corpus as an ordinary test. Arguments are files or directories
// of files; a finding aborts inside the fuzzer and fails the test.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace {

bool replay(const std::filesystem::path& input) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(input, error);
  std::ifstream in(input, std::ios::binary);
  if (error || !in) {
    std::cerr << "cannot open " << input << '\n';
    return false;
  }
  // A copy of exactly the input's length, so that a read past its end is
  // caught by the sanitizers as it would be under libFuzzer.
  auto data = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(data.get()),
               static_cast<std::streamsize>(size))) {
    std::cerr << "cannot read " << input << '\n';
    return false;
  }
  std::cout << "replaying " << input << std::endl;
  LLVMFuzzerTestOneInput(data.get(), static_cast<std::size_t>(size));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path argument(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(argument, error)) {
      for (const auto& item : std::filesystem::directory_iterator(argument)) {
        if (item.is_regular_file()) {
          inputs.push_back(item.path());
        }
      }
    } else {
      inputs.push_back(argument);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::cerr << "no inputs to replay\n";
    return 1;
  }
  for (const auto& input : inputs) {
    if (!replay(input)) {
      return 1;
    }
  }
  std::cout << "replayed " << inputs.size() << " inputs\n";
  return 0;
}
