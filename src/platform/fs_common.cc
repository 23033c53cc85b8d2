// The parts of the file layer that both platforms build alike on their own
// calls.

#include <algorithm>
#include <memory>

#include "platform/fs.h"

namespace quarrow::platform {

CopyOutcome OutputFile::copyFrom(const InputFile& source, std::uint64_t offset,
                                 std::uint64_t count) {
  for (std::uint64_t done = 0; done < count;) {
    // Each chunk is at most kCopyChunkSize bytes and the last takes what remains: with chunks of 4
    // bytes, a count of 10 copies 4, 4 and 2.
    auto chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(kCopyChunkSize, count - done));
    // The first chunk that does not copy ends the loop and its outcome is returned; later chunks
    // are never tried.
    if (CopyOutcome outcome = copyChunk(source, offset + done, chunk);
        outcome != CopyOutcome::Copied) {
      return outcome;
    }
    done += chunk;
  }
  return CopyOutcome::Copied;
}

CopyOutcome OutputFile::copyChunkThroughBuffer(const InputFile& source,
                                               std::uint64_t offset,
                                               std::size_t count) {
  char* bytes = buffer();
  // A short read means the source ended before offset + count, and nothing of this chunk is
  // written then.
  if (source.readAt(offset, bytes, count) != count) {
    return CopyOutcome::SourceEnded;
  }
  return write(bytes, count) ? CopyOutcome::Copied : CopyOutcome::WriteFailed;
}

char* OutputFile::buffer() {
  // Allocated once, on first need, and reused for every later chunk; the bytes stay uninitialized
  // because each read overwrites them before any write.
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kCopyChunkSize);
  }
  return buffer_.get();
}

}  // namespace quarrow::platform
