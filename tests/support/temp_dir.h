#ifndef QUARROW_TESTS_SUPPORT_TEMP_DIR_H_
#define QUARROW_TESTS_SUPPORT_TEMP_DIR_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace quarrow::test {

// A fresh, empty directory that is removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `relative` below the directory, as a path for the code under test.
  std::u16string u16(std::string_view relative = {}) const;

 private:
  std::filesystem::path path_;
};

// Whole-file helpers; they fail the current test when the file system does.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

}  // namespace quarrow::test

#endif  // QUARROW_TESTS_SUPPORT_TEMP_DIR_H_
