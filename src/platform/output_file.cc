// The parts of the file layer that both platforms build alike on their own
// calls: reading and copying file data chunk by chunk.

#include <algorithm>
#include <memory>

#include "platform/file_system.h"

namespace quarrow::platform {

bool readChunks(const InputFile& file, std::uint64_t position,
                std::uint64_t size, char* buffer,
                const std::function<void(const char*, std::size_t)>& take) {
  // Each chunk is read whole into buffer before take sees it; a short read answers false, and that
  // partial chunk never reaches take.
  return forEachChunk(position, size, [&](std::uint64_t at, std::size_t count) {
    if (file.readAt(at, buffer, count) != count) {
      return false;
    }
    take(buffer, count);
    return true;
  });
}

CopyOutcome OutputFile::copyFrom(const InputFile& source, std::uint64_t offset,
                                 std::uint64_t count) {
  CopyOutcome outcome = CopyOutcome::Copied;
  // outcome keeps the latest chunk's result, and the lambda answers false on the first chunk that
  // did not copy, so that failure is what returns; if no chunk runs, the initial Copied stands.
  forEachChunk(offset, count, [&](std::uint64_t at, std::size_t chunk) {
    outcome = copyChunk(source, at, chunk);
    return outcome == CopyOutcome::Copied;
  });
  return outcome;
}

CopyOutcome OutputFile::copyChunkThroughBuffer(const InputFile& source,
                                               std::uint64_t offset,
                                               std::size_t count) {
  char* bytes = buffer();
  // A short read means the source ended before offset + count; nothing of the chunk is written
  // then.
  if (source.readAt(offset, bytes, count) != count) {
    return CopyOutcome::SourceEnded;
  }
  return write(bytes, count) ? CopyOutcome::Copied : CopyOutcome::WriteFailed;
}

char* OutputFile::buffer() {
  // Allocated once, on first need, and reused for every later chunk; its bytes are left
  // uninitialized because each read fills them before any write.
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kCopyChunkSize);
  }
  return buffer_.get();
}

}  // namespace quarrow::platform
