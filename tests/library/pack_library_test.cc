// packArchive at the library's boundary: which kind of Error each failure
// becomes.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "quarrow/quarrow.h"
#include "support/temp_dir.h"

namespace quarrow {
namespace {

using test::TempDir;

TEST(PackLibrary, FileSystemFailuresCarryTheSystemsCode) {
  TempDir dir;
  try {
    // The source does not exist, so packing fails before anything is written; the emptiness check
    // at the end shows that no partial archive is left behind.
    packArchive(dir.path() / "nothing", dir.path() / "a.asar");
    ADD_FAILURE() << "packed a missing source";
  } catch (const Error& failure) {
    EXPECT_EQ(failure.kind(), ErrorKind::FileSystem);
    // The code comes from the system category, so the platform helper can test its raw value for
    // "not found".
    EXPECT_EQ(failure.code().category(), std::system_category());
    EXPECT_TRUE(platform::isNotFound(failure.code().value()));
    EXPECT_TRUE(std::string(failure.what()).starts_with("status: "));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PackLibrary, RefusalsAreArchiveFailuresWithoutACode) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "src");
  PackOptions options;
  // "{a" opens a brace group that never closes, so the pattern is refused before the empty source
  // is walked.
  options.unpackDirs = {"{a"};
  try {
    packArchive(dir.path() / "src", dir.path() / "a.asar", options);
    ADD_FAILURE() << "took a malformed glob";
  } catch (const Error& failure) {
    EXPECT_EQ(failure.kind(), ErrorKind::Archive);
    // A refusal is not a system-call failure, so the error carries an empty error_code, which
    // converts to false.
    EXPECT_FALSE(failure.code());
    // The message names the option and its pattern as the command line spells them.
    EXPECT_EQ(std::string(failure.what()),
              "--unpack-dir \"{a\": unterminated {");
  }
}

}  // namespace
}  // namespace quarrow
