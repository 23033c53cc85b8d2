/*
 * TempDir creates a uniquely named directory under the system temp path and removes it on
 * destruction. u16 hands its paths to the code under test as UTF-16. writeFile and readFile report
 * file-system failures as gtest failures rather than throwing.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include <gtest/gtest.h>

namespace quarrow::test {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The name joins a steady-clock stamp with a process-wide counter. create_directory returns
  // false without error when the name exists, so the loop retries with the next count and stops
  // only on success or a real error.
  for (;;) {
    path_ = std::filesystem::temp_directory_path() /
            ("quarrow-test-" + std::to_string(stamp) + "-" +
             std::to_string(counter++));
    std::error_code error;
    if (std::filesystem::create_directory(path_, error)) {
      break;
    }
    if (error) {
      ADD_FAILURE() << "cannot create " << path_ << ": " << error.message();
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code error;
  // Tests may leave read-only or odd files behind; removal is best effort.
  std::filesystem::remove_all(path_, error);
}

std::u16string TempDir::u16(std::string_view relative) const {
  std::filesystem::path full =
      relative.empty() ? path_ : path_ / std::filesystem::path(relative);
  return full.u16string();
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checking after close catches failures that only appear when buffered bytes are flushed.
  if (!out) {
    ADD_FAILURE() << "cannot write " << path;
  }
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace quarrow::test
