// The archive's header frame and header document on bytes held in memory.
// The frame rules and the UTF-8 rule are worked out here once more, from the
// bytes, and the extractor must fail exactly where they say; a header that
// passes them may fail only with a JSON message or for want of a files table.
// The output path is empty, so an accepted header ends at the creation of the
// output root and nothing reaches the disk.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "archive/archive_extractor.h"
#include "check.h"
#include "utf8_reference.h"

namespace {

using quarrow::fuzz::require;

std::uint32_t fixed32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) |
         (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The outcome the frame and text rules predict: a frame message, or "" when
// the header text is well-formed UTF-8 and goes on to the parser.
std::string_view expectedFrameOutcome(const std::uint8_t* data,
                                      std::size_t size) {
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
  std::string_view text(reinterpret_cast<const char*>(data) + 16,
                        static_cast<std::size_t>(length));
  if (length == 0 || !quarrow::fuzz::referenceDecodeUtf8(text)) {
    return "ASAR header is not valid UTF-8";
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

bool endsWithOffset(std::string_view what) {
  constexpr std::string_view kAtOffset = " at offset ";
  std::size_t at = what.rfind(kAtOffset);
  if (at == std::string_view::npos || at + kAtOffset.size() == what.size()) {
    return false;
  }
  for (char c : what.substr(at + kAtOffset.size())) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static MemoryFile file;
  file.fill(data, size);
  std::string_view expected = expectedFrameOutcome(data, size);
  std::string what;
  try {
    quarrow::ArchiveExtractor extractor(file.path(), u"");
    extractor.run();
    require(false, "an empty output path never gets created");
  } catch (const std::runtime_error& failure) {
    what = failure.what();
  }
  if (!expected.empty()) {
    if (what != expected) {
      std::fprintf(stderr, "expected \"%.*s\", got \"%s\"\n",
                   static_cast<int>(expected.size()), expected.data(),
                   what.c_str());
    }
    require(what == expected, "the frame fails exactly where its rules say");
    return 0;
  }
  // Past the frame: the document rule, the files table, and then the output
  // root, whose empty path cannot be created.
  require(endsWithOffset(what) || what == "ASAR has no files table" ||
              what.starts_with("create_directories: "),
          "a well-framed header fails only on JSON, the files table or the "
          "output root");
  return 0;
}
