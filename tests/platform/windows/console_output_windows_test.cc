// Checks that HandleOutput sends text to its callback as UTF-16 when it has one, and writes to the
// handle itself otherwise. Both objects share one file handle, so the file ends up holding the raw
// bytes and then the plain text, but none of the text that went through the callback.
#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include "platform/windows/console_output_windows.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace quarrow::platform::windows {
namespace {

using quarrow::test::TempDir;

TEST(HandleOutputTest, ConsolesGetCharactersEverythingElseUtf8) {
  TempDir dir;
  const std::wstring path = (dir.path() / "out").wstring();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string text = "\xD0\xB0\xE4\xB8\xAD \xF0\x9F\x98\x80\n";

  std::u16string shown;
  HandleOutput console(file, [&](std::u16string_view characters) {
    shown += characters;
    return true;
  });
  EXPECT_EQ(console.writeText(text), WriteOutcome::Written);
  // The UTF-8 bytes of text must reach the callback as exactly these UTF-16 units.
  EXPECT_EQ(shown, u"\u0430\u4E2D \U0001F600\n");
  // A file's bytes go out as they are, console or not.
  EXPECT_EQ(console.writeBytes("\r\n\xFF"), WriteOutcome::Written);

  // With no callback, writeText writes the text's UTF-8 bytes to the file as they are.
  HandleOutput plain(file, nullptr);
  EXPECT_EQ(plain.writeText(text), WriteOutcome::Written);
  CloseHandle(file);
  EXPECT_EQ(quarrow::test::readFile(dir.path() / "out"), "\r\n\xFF" + text);
}

}  // namespace
}  // namespace quarrow::platform::windows
