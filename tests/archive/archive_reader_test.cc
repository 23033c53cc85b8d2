/*
 * Drives the extractor end to end over hand-built archive files to pin the exact failure text for
 * each broken header frame, the frames still accepted, how the archive and output paths are
 * opened, and which unpacked-files directory is chosen. Each test writes the bytes as a.asar in a
 * fresh temporary directory, runs the extraction into out beside it, and compares the returned
 * failure text, which is empty on success. Every refused frame must also leave out uncreated, so
 * frame and header are judged before any output exists.
 */
#include <exception>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "extract/archive_extractor.h"
#include "platform/file_system.h"
#include "support/archive_builder.h"
#include "support/run_extraction.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace quarrow {
namespace {

using test::ArchiveBytes;
using test::makeArchive;
using test::runExtraction;
using test::TempDir;

// The smallest accepted header: twelve bytes of text, which fixes the sizes of the default frame.
constexpr char kEmptyRoot[] = R"({"files":{}})";

// Runs one extraction of `bytes` and returns its failure text. When `outputCreated` is given, it
// also learns whether out exists afterwards, so a test can tell a refusal made before any output
// from one made after.
std::string extractBytes(const std::string& bytes,
                         bool* outputCreated = nullptr) {
  TempDir dir;
  test::writeFile(dir.path() / "a.asar", bytes);
  std::string failure = runExtraction(dir);
  if (outputCreated != nullptr) {
    *outputCreated = std::filesystem::exists(dir.path() / "out");
  }
  return failure;
}

// A frame around `header` with only the header set, so a test can override a single size field and
// leave the rest as the builder makes them.
ArchiveBytes frame(std::string header = kEmptyRoot) {
  ArchiveBytes bytes;
  bytes.header = std::move(header);
  return bytes;
}

// Each lambda takes the default frame and overrides one size field, so each case breaks one rule
// while the other fields stay consistent.
TEST(HeaderFrameTest, EveryBreachHasItsMessageAndWritesNothing) {
  auto withPrefix = [](std::uint32_t value) {
    ArchiveBytes bytes = frame();
    bytes.prefixSize = value;
    return bytes.build();
  };
  auto withFrame = [](std::uint32_t value) {
    ArchiveBytes bytes = frame();
    bytes.frameSize = value;
    return bytes.build();
  };
  auto withPayload = [](std::uint32_t value) {
    ArchiveBytes bytes = frame();
    bytes.payloadSize = value;
    return bytes.build();
  };
  auto withText = [](std::uint32_t value) {
    ArchiveBytes bytes = frame();
    bytes.textLength = value;
    return bytes.build();
  };
  // The default frame: text 12 bytes, payload 16, frame 20, file 28 bytes.
  const std::string good = frame().build();
  // Eight bytes of prefix and frame size, then a 20-byte frame: payload size 4 + text length 4 +
  // text 12. The cases below rely on these numbers.
  ASSERT_EQ(good.size(), 28u);
  // Rules the cases trace: the prefix must read 4 little-endian, so 00 00 00 04 fails; the frame
  // must be at least 8 and end within the file, and 8 + 21 = 29 > 28 does not; the payload may be
  // at most frame - 4 and the text at most payload - 4, so 17 and 13 fail; an empty text is
  // refused as invalid UTF-8. In {"files":{"a" 1}} the 1 sits at unit 14; three astral characters
  // take six units where "a" took one, giving 19.
  struct Case {
    const char* what;
    std::string bytes;
    std::string failure;
  } cases[] = {
      {"empty file", "", "Unexpected end of ASAR archive"},
      {"seven bytes", good.substr(0, 7), "Unexpected end of ASAR archive"},
      {"big-endian prefix", std::string("\0\0\0\4", 4) + good.substr(4),
       "Invalid ASAR header size"},
      {"prefix 5", withPrefix(5), "Invalid ASAR header size"},
      {"frame 7", withFrame(7), "Invalid ASAR header size"},
      {"frame one past the end", withFrame(21), "Invalid ASAR header size"},
      {"frame near 4 GiB", withFrame(0xFFFFFFF0u), "Invalid ASAR header size"},
      {"payload 3", withPayload(3), "Invalid ASAR JSON header"},
      {"payload frame - 3", withPayload(17), "Invalid ASAR JSON header"},
      {"text payload - 3", withText(13), "Invalid ASAR JSON header"},
      {"text length 0", withText(0), "ASAR header is not valid UTF-8"},
      {"frame 8", frame("").build(), "ASAR header is not valid UTF-8"},
      {"lone continuation", frame("{\"files\":{}}\x80").build(),
       "ASAR header is not valid UTF-8"},
      {"overlong NUL", frame("\xC0\x80").build(),
       "ASAR header is not valid UTF-8"},
      {"encoded surrogate", frame("\xED\xA0\x80").build(),
       "ASAR header is not valid UTF-8"},
      {"byte-order mark", frame("\xEF\xBB\xBF{\"files\":{}}").build(),
       "Invalid number at offset 0"},
      {"NUL reaches the parser", frame(std::string("\0", 1)).build(),
       "Invalid number at offset 0"},
      {"trailing data", frame("{\"files\":{}}x").build(),
       "Trailing JSON data at offset 12"},
      {"JSON error", frame(R"({"files":{"a" 1}})").build(),
       "Expected colon at offset 14"},
      // Offsets count UTF-16 units of the decoded text, not bytes.
      {"JSON error after astral characters",
       frame("{\"files\":{\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\" "
             "1}}")
           .build(),
       "Expected colon at offset 19"},
      {"root array", frame("[]").build(), "ASAR has no files table"},
      {"root string", frame("\"x\"").build(), "ASAR has no files table"},
      {"no files member", frame("{\"file\":{}}").build(),
       "ASAR has no files table"},
      {"files not an object", frame("{\"files\":[]}").build(),
       "ASAR has no files table"},
      {"files is null", frame("{\"files\":null}").build(),
       "ASAR has no files table"},
  };
  // Starts true, so a case passes only when extractBytes reports that out is absent.
  for (const auto& c : cases) {
    bool created = true;
    EXPECT_EQ(extractBytes(c.bytes, &created), c.failure) << c.what;
    EXPECT_FALSE(created) << c.what;
  }
}

// Cases on the accepting side of each limit, including whitespace after the JSON and a frame
// ending exactly at the end of the file, which leaves an empty data area; each must succeed and
// create out.
TEST(HeaderFrameTest, AcceptsTheBoundaries) {
  ArchiveBytes payloadAtMost = frame();
  payloadAtMost.padding =
      std::string(8, '\xFF');  // frame 28: junk after the text
  payloadAtMost.textLength = 12;
  ArchiveBytes textAtMost = frame();
  textAtMost.payloadSize = 16;  // text 12 = payload - 4
  ArchiveBytes roomy = frame();
  // A payload of 16 inside a frame of 24: the frame may hold more than the payload declares.
  roomy.payloadSize = 4 + 12;  // payload smaller than the frame allows
  roomy.frameSize = 4 + 16 + 4;
  roomy.padding = std::string(8, '\0');
  const std::string cases[] = {
      frame().build(),  // frame runs to the end of the file: no data area
      payloadAtMost.build(), textAtMost.build(),
      roomy.build(),         frame("{\"files\":{}} \t\r\n").build(),
  };
  for (const auto& bytes : cases) {
    bool created = false;
    EXPECT_EQ(extractBytes(bytes, &created), "");
    EXPECT_TRUE(created);
  }
}

// Padding bytes inside the frame are skipped. Offset 0 still addresses the first byte after the
// frame, so f reads "ok".
TEST(HeaderFrameTest, DataAreaStartsAfterTheFrameWhateverItHolds) {
  ArchiveBytes bytes = frame(R"({"files":{"f":{"size":2,"offset":0}}})");
  bytes.padding = std::string("\x01\x02\x03\x04junk", 8);
  bytes.data = "ok";
  TempDir dir;
  test::writeFile(dir.path() / "a.asar", bytes.build());
  EXPECT_EQ(runExtraction(dir), "");
  EXPECT_EQ(test::readFile(dir.path() / "out" / "f"), "ok");
}

// Sizes 2^31, 2^31 + 4 and 2^31 + 8 satisfy every frame limit, and resize_file makes the file
// exactly 8 + frame long, so only the text length itself is refused, with the UTF-8 message.
TEST(HeaderFrameTest, HugeTextLengthIsRefusedBeforeAnythingIsRead) {
  // A sparse file large enough for a text of 2^31 bytes.
  TempDir dir;
  ArchiveBytes bytes = frame();
  bytes.textLength = 0x80000000u;
  bytes.payloadSize = 0x80000004u;
  bytes.frameSize = 0x80000008u;
  test::writeFile(dir.path() / "a.asar", bytes.build());
  std::filesystem::resize_file(dir.path() / "a.asar", 8 + 0x80000008ull);
  EXPECT_EQ(runExtraction(dir), "ASAR header is not valid UTF-8");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

// A missing path and a directory both fail to open with the same text, and out is never made.
TEST(ArchiveOpenTest, MissingArchiveOrDirectoryCannotBeOpened) {
  TempDir dir;
  EXPECT_EQ(runExtraction(dir, "missing.asar"), "Cannot open ASAR archive");
  std::filesystem::create_directory(dir.path() / "dir.asar");
  EXPECT_EQ(runExtraction(dir, "dir.asar"), "Cannot open ASAR archive");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

// An existing out directory is reused. A regular file named out makes create_directories fail, and
// the failure quotes the path as narrowPathText renders it.
TEST(OutputRootTest, ExistingDirectoryIsFineAndAFileIsNot) {
  TempDir dir;
  test::writeFile(dir.path() / "a.asar", makeArchive(kEmptyRoot));
  std::filesystem::create_directory(dir.path() / "out");
  EXPECT_EQ(runExtraction(dir), "");

  TempDir other;
  test::writeFile(other.path() / "a.asar", makeArchive(kEmptyRoot));
  test::writeFile(other.path() / "out", "a file");
  std::string failure = runExtraction(other);
  EXPECT_EQ(failure.rfind("create_directories: ", 0), 0u) << failure;
  EXPECT_NE(
      failure.find(": \"" + platform::narrowPathText(other.u16("out")) + "\""),
      std::string::npos)
      << failure;
}

// Constructs the extractor directly with an empty output path. The thrown text still begins with
// create_directories: and ends with the empty path quoted.
TEST(OutputRootTest, EmptyOutputPathFailsWithAnEmptyQuotedPath) {
  TempDir dir;
  test::writeFile(dir.path() / "a.asar", makeArchive(kEmptyRoot));
  try {
    ArchiveExtractor extractor(dir.u16("a.asar"), u"");
    extractor.run();
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& failure) {
    std::string text = failure.what();
    EXPECT_EQ(text.rfind("create_directories: ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 4), ": \"\"") << text;
  }
}

// The unpacked-files directory shows in the source path of a failed copy.
std::string unpackedSourceOf(const TempDir& dir,
                             const std::string& archiveName) {
  // The only entry is unpacked and nothing exists at its source, so the copy fails and the failure
  // names the chosen source first.
  test::writeFile(dir.path() / archiveName,
                  makeArchive(R"({"files":{"missing":{"unpacked":true}}})"));
  std::string failure = runExtraction(dir, archiveName);
  std::size_t start = failure.find(": \"");
  std::size_t end = failure.find("\", \"");
  // Without both markers the whole failure is returned, so a mismatch shows the unexpected text.
  if (start == std::string::npos || end == std::string::npos) {
    return failure;
  }
  // The first quoted path with the temporary directory and one separator cut off:
  // <dir>/a.asar.unpacked/missing yields a.asar.unpacked/missing.
  std::string source = failure.substr(start + 3, end - start - 3);
  std::string prefix = dir.path().string();
  return source.substr(prefix.size() + 1);
}

// Rule the cases trace: the directory is the archive name plus .unpacked. For a name ending in
// lowercase .bak whose own .unpacked is not a directory, the name without .bak is used when that
// one is a directory. So a.asar.bak alone gives a.asar.bak.unpacked, and a.asar.BAK keeps its own.
TEST(UnpackedDirectoryTest, ChoosesBesideTheArchiveWithTheBakFallback) {
  const std::string sep(1, std::filesystem::path::preferred_separator);
  struct Case {
    const char* archive;
    const char* existingDirectory;  // "" for none
    const char* existingFile;       // "" for none
    std::string source;
  } cases[] = {
      {"a.asar", "a.asar.unpacked", "", "a.asar.unpacked" + sep + "missing"},
      {"a.asar", "", "", "a.asar.unpacked" + sep + "missing"},
      {"a.asar.bak", "a.asar.unpacked", "",
       "a.asar.unpacked" + sep + "missing"},
      {"a.asar.bak", "a.asar.bak.unpacked", "",
       "a.asar.bak.unpacked" + sep + "missing"},
      {"a.asar.bak", "", "", "a.asar.bak.unpacked" + sep + "missing"},
      {"a.asar.BAK", "a.asar.unpacked", "",
       "a.asar.BAK.unpacked" + sep + "missing"},
      // A regular file in the way is no directory, so the fallback is tried.
      {"a.asar.bak", "a.asar.unpacked", "a.asar.bak.unpacked",
       "a.asar.unpacked" + sep + "missing"},
      {"a.asar", "", "a.asar.unpacked", "a.asar.unpacked" + sep + "missing"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (*c.existingDirectory != '\0') {
      std::filesystem::create_directory(dir.path() / c.existingDirectory);
    }
    if (*c.existingFile != '\0') {
      test::writeFile(dir.path() / c.existingFile, "");
    }
    EXPECT_EQ(unpackedSourceOf(dir, c.archive), c.source) << c.archive;
  }
}

}  // namespace
}  // namespace quarrow
