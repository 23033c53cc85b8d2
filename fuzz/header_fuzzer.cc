// The archive's header frame and header document on bytes held in memory.
// The frame rules and the UTF-8 rule are worked out here once more, from the
// bytes, and the extractor must fail exactly where they say, with the
// parser's verdict on exactly the decoded text and then the files-table rule.
// The output path is empty, so an accepted header ends at the creation of the
// output root and nothing reaches the disk.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "check.h"
#include "extract/archive_extractor.h"
#include "json/json_parser.h"
#include "json/json_value.h"
#include "utf8_reference.h"

namespace {

using quarrow::fuzz::require;

std::uint32_t fixed32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) |
         (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The failure the rules predict: a frame message; then, for well-formed
// UTF-8, the parser's own failure or the files-table failure; else "", the
// header passes and the run goes on to the output root.
std::string expectedOutcome(const std::uint8_t* data, std::size_t size) {
  if (size < 8) {
    return "Unexpected end of ASAR archive";
  }
  std::uint64_t frame = fixed32(data + 4);
  if (fixed32(data) != 4 || frame < 8 || frame > size - 8) {
    return "Invalid ASAR header size";
  }
  // 64-bit arithmetic here, so none of these differences can wrap.
  std::uint64_t payload = fixed32(data + 8);
  std::uint64_t length = fixed32(data + 12);
  if (payload < 4 || payload + 4 > frame || length + 4 > payload ||
      length + 8 > frame) {
    return "Invalid ASAR JSON header";
  }
  std::optional<std::u16string> text =
      length == 0 ? std::nullopt
                  : quarrow::fuzz::referenceDecodeUtf8(std::string_view(
                        reinterpret_cast<const char*>(data) + 16,
                        static_cast<std::size_t>(length)));
  if (!text) {
    return "ASAR header is not valid UTF-8";
  }
  // The parser itself is the JSON fuzzer's business; here it only has to
  // be reached with exactly the decoded text, and its verdict passed on.
  quarrow::JsonDocument document;
  try {
    document = quarrow::parseJsonDocument(*text);
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
  const quarrow::JsonValue* files = document.root().findMember(u"files");
  if (files == nullptr || files->kind() != quarrow::JsonKind::Object) {
    return "ASAR has no files table";
  }
  return "";
}

// A memory-backed file, reused for every input.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("quarrow-header-fuzz", 0)) {
    require(fd_ >= 0, "memfd_create works");
    path_ = u"/proc/self/fd/";
    for (char digit : std::to_string(fd_)) {
      path_.push_back(static_cast<char16_t>(digit));
    }
  }

  void fill(const std::uint8_t* data, std::size_t size) {
    require(ftruncate(fd_, 0) == 0, "the memory file can be emptied");
    std::size_t done = 0;
    while (done < size) {
      ssize_t put =
          pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      require(put > 0, "the memory file takes the input");
      done += static_cast<std::size_t>(put);
    }
  }

  const std::u16string& path() const { return path_; }

 private:
  int fd_;
  std::u16string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static MemoryFile file;
  file.fill(data, size);
  std::string expected = expectedOutcome(data, size);
  std::string what;
  try {
    quarrow::ArchiveExtractor extractor(file.path(), u"");
    extractor.run();
    require(false, "an empty output path never gets created");
  } catch (const std::runtime_error& failure) {
    what = failure.what();
  }
  if (expected.empty()) {
    // The header passed; the empty output root cannot be created.
    require(what.starts_with("create_directories: "),
            "an accepted header goes on to the output root");
  } else {
    if (what != expected) {
      std::fprintf(stderr, "expected \"%s\", got \"%s\"\n", expected.c_str(),
                   what.c_str());
    }
    require(what == expected, "the header fails exactly where its rules say");
  }
  return 0;
}
