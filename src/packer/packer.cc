// Packing: the walk of the source, the header, the checks that readers
// make, then the archive and its unpacked files written beside the old ones
// and renamed into place.

#include "packer/packer.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/header_check.h"
#include "archive/header_frame.h"
#include "packer/glob.h"
#include "packer/header_text.h"
#include "packer/integrity_writer.h"
#include "packer/reader_walk.h"
#include "packer/source_walk.h"
#include "platform/filesystem_error.h"
#include "platform/path.h"
#include "platform/sha256.h"
#include "platform/source_tree.h"
#include "text/utf.h"

namespace quarrow::packer {
namespace {

// Readers take the header text's length as a signed 32-bit count.
// The prefix (its size, then the header frame's size A) and the header
// frame's own two fields (B, then the text's length L).
constexpr std::size_t kFrameFields = kPrefixSize + kFrameFieldsSize;
// Every read asks for at most this many bytes, and the one shared buffer is this size.
constexpr std::size_t kCopyBuffer = platform::kCopyChunkSize;

// A bad pattern is reported with its option and text, as in `--exclude "[a": ...`, followed by the
// Glob's own message.
std::vector<Glob> compile(const std::vector<std::string>& patterns,
                          std::string_view option) {
  std::vector<Glob> globs;
  globs.reserve(patterns.size());
  for (const std::string& pattern : patterns) {
    try {
      globs.emplace_back(pattern);
    } catch (const std::invalid_argument& failure) {
      throw std::runtime_error(std::string(option) + " \"" +
                               showBytes(pattern, ShownForm::Text) +
                               "\": " + failure.what());
    }
  }
  return globs;
}

// `out` must already hold four bytes at `at`; nothing is appended. For example, 0x0102 is written
// as 02 01 00 00.
void putLittleEndian(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[at + static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// The prefix, the header frame and the text, zero bytes up to the next
// multiple of 4.
std::string frame(const std::string& text) {
  // Rounds up to a multiple of 4: a length of 5 gives 8, and 8 stays 8. A 5-byte text then gets A
  // = 16, B = 12, L = 5 and three zero bytes of padding.
  const auto length = static_cast<std::uint32_t>(text.size());
  const std::uint32_t padded = (length + 3U) & ~std::uint32_t{3};
  std::string bytes(kFrameFields + padded, '\0');
  putLittleEndian(bytes, 0, 4);
  putLittleEndian(bytes, 4, padded + 8);
  putLittleEndian(bytes, 8, padded + 4);
  putLittleEndian(bytes, 12, length);
  // Writes the text over the zeros; the padding after it stays zero.
  bytes.replace(kFrameFields, text.size(), text);
  return bytes;
}

// Removes the temporaries of this run, or of an earlier one that was
// interrupted. Best effort: what stays is removed by a later pack.
void removeTemporaries(const std::u16string& archive) {
  // Results are ignored, so a missing temporary is no failure.
  platform::removeTree(temporaryArchive(archive));
  platform::removeTree(temporaryUnpacked(archive));
}

// Copies one file of the source into `target`, hashing it on the way.
// Returns its integrity record.
std::string copyHashing(const std::u16string& source, const Node& node,
                        platform::TargetFile& target,
                        const std::u16string& targetPath, char* buffer) {
  // The size is checked against the walk's size on opening, during reading and at the end. Offsets
  // were laid out from `node.size`, so any other length would shift every later file.
  platform::SourceFile file;
  throwIfFailed("open", file.open(source), source);
  std::uint64_t size = 0;
  throwIfFailed("status", file.measure(size), source);
  if (size != node.size) {
    refuse(source, "the file changed size while it was packed");
  }
  RecordHasher hasher(size);
  std::uint64_t done = 0;
  for (;;) {
    std::size_t delivered = 0;
    throwIfFailed("read", file.read(buffer, kCopyBuffer, delivered), source);
    if (delivered == 0) {
      break;
    }
    done += delivered;
    // Stops a growing file before its extra bytes reach the hasher or the target.
    if (done > node.size) {
      refuse(source, "the file changed size while it was packed");
    }
    hasher.update(buffer, delivered);
    throwIfFailed("write", target.write(buffer, delivered), targetPath);
  }
  if (done != node.size) {
    refuse(source, "the file changed size while it was packed");
  }
  // The record's length depends only on the size, so it matches the placeholder built for the same
  // size.
  return hasher.finishRecord();
}

class Pack {
 public:
  Pack(const std::u16string& source, const std::u16string& archive,
       const PackOptions& options)
      : source_(source), archive_(absolute(archive)), options_(options) {}

  PackSummary run() {
    // The archive's own file name is what follows its parent path once separators are stripped; a
    // path such as "/" or one ending in a separator leaves it empty.
    const std::u16string parent = path::native.parentPath(archive_);
    std::u16string name = archive_.substr(parent.size());
    while (!name.empty() && (name.front() == u'/' || name.front() == u'\\')) {
      name.erase(0, 1);
    }
    if (name.empty()) {
      refuse(archive_, "the archive's path names no file");
    }
    // The archive directory's identity is filled in only when the parent exists as a directory;
    // otherwise it stays empty.
    WalkRules rules{compile(options_.exclude, "--exclude"),
                    compile(options_.unpack, "--unpack"),
                    compile(options_.unpackDirs, "--unpack-dir"),
                    options_.excludeHidden,
                    {},
                    name};
    platform::NodeStatus directory;
    if (platform::followedStatus(parent, directory) == 0 &&
        directory.kind == platform::NodeKind::Directory) {
      rules.archiveDirectory = directory.identity;
    }
    // Compares real paths, so the test holds through links, before anything is walked or written.
    refuseSourceInUnpacked();

    // Walking, the cycle checks, placing the data and checking the header all finish before
    // anything on disk is touched, so a refusal leaves everything as it was.
    model_ = walkSource(source_, rules);
    ReaderWalk readerWalk(model_, source_);
    PackSummary summary = placeData();
    // The placeholder text has the real text's length, so its size check and header check also
    // hold for the final text.
    const std::string checked = headerText(model_, false);
    if (checked.size() > kMaxHeaderTextLength) {
      refuse(source_, "the header would be " + std::to_string(checked.size()) +
                          " bytes, more than readers accept");
    }
    checkHeaderText(checked, dataSize_);

    // Clears what an interrupted earlier run left, including an old unpacked-files directory that
    // was set aside, before creating new temporaries.
    removeTemporaries(archive_);
    platform::removeTree(setAsideUnpacked(archive_));
    try {
      write(checked, readerWalk);
      const std::string text = headerText(model_, true);
      // The final text overwrites the placeholder in place at a fixed offset, so any other length
      // would break the frame and the data offsets.
      if (text.size() != checked.size()) {
        throw std::logic_error("integrity records of unexpected length");
      }
      finishArchive(text);
      replace();
      // The summary's digest covers the final header text without its padding.
      platform::Sha256 digest;
      digest.update(text.data(), text.size());
      summary.headerSha256 = platform::hexDigest(digest.finish());
    } catch (...) {
      removeTemporaries(archive_);
      throw;
    }
    return summary;
  }

 private:
  // When either path cannot be resolved, for example because no unpacked-files directory exists
  // yet, there is nothing to check. Indexing `source[unpacked.size()]` is in range because the two
  // differ and one starts with the other.
  void refuseSourceInUnpacked() {
    std::u16string unpacked;
    std::u16string source;
    if (platform::resolvedPath(archive_ + kUnpackedSuffix, unpacked) != 0 ||
        platform::resolvedPath(source_, source) != 0) {
      return;
    }
    const bool inside =
        source == unpacked ||
        (source.starts_with(unpacked) &&
         (source[unpacked.size()] == u'/' || source[unpacked.size()] == u'\\'));
    if (inside) {
      refuse(source_,
             "the source is or lies inside the archive's unpacked-files "
             "directory, which packing replaces");
    }
  }

  // Gives each data-area file its offset: first those the ordering names,
  // then the rest in walk order.
  PackSummary placeData() {
    // A leading '/' on an ordering line is dropped. A line that matches no data-area file
    // (unpacked files are not in `byPath`), or one already placed, is counted as unmatched. For
    // ["/a.txt", "a.txt", "zz"], a.txt goes first and 2 lines are unmatched.
    PackSummary summary;
    std::vector<NodeIndex> walkOrder;
    collect(kRoot, walkOrder, summary);
    std::unordered_map<std::string, NodeIndex> byPath;
    if (!options_.ordering.empty()) {
      for (NodeIndex file : walkOrder) {
        byPath.emplace(model_.path(file), file);
      }
    }
    std::vector<bool> placed(model_.nodes.size(), false);
    // Offsets are a running sum: files of 10 and 5 bytes get offsets 0 and 10, and `dataSize_`
    // becomes 15.
    auto place = [&](NodeIndex file) {
      placed[file] = true;
      model_.nodes[file].offset = dataSize_;
      dataSize_ += model_.nodes[file].size;
      dataOrder_.push_back(file);
    };
    for (const std::string& line : options_.ordering) {
      std::string_view wanted = line;
      if (wanted.starts_with('/')) {
        wanted.remove_prefix(1);
      }
      auto found = byPath.find(std::string(wanted));
      if (found == byPath.end() || placed[found->second]) {
        ++summary.orderingUnmatched;
        continue;
      }
      place(found->second);
    }
    for (NodeIndex file : walkOrder) {
      if (!placed[file]) {
        place(file);
      }
    }
    return summary;
  }

  // Recurses through directories in member order. Links are counted but not followed, and unpacked
  // files go to `unpackedFiles_` instead of the data area.
  void collect(NodeIndex directory, std::vector<NodeIndex>& files,
               PackSummary& summary) {
    for (NodeIndex member : model_.nodes[directory].members) {
      const Node& node = model_.nodes[member];
      switch (node.kind) {
      case NodeKind::Directory:
        ++summary.directories;
        collect(member, files, summary);
        break;
      case NodeKind::Link:
        ++summary.links;
        break;
      case NodeKind::File:
        ++summary.files;
        summary.bytes += node.size;
        if (node.unpacked) {
          ++summary.unpacked;
          unpackedFiles_.push_back(member);
        } else {
          files.push_back(member);
        }
        break;
      }
    }
  }

  std::u16string sourcePath(NodeIndex node) const {
    return path::native.appendPath(source_, model_.nativePath(node));
  }

  // Data is written in `dataOrder_` straight after the frame, so each file lands at the offset
  // `placeData` gave it. The real records are kept on the nodes for the final header.
  void write(const std::string& checked, const ReaderWalk& readerWalk) {
    const std::u16string archive = temporaryArchive(archive_);
    throwIfFailed("open", archiveFile_.create(archive), archive);
    // The frame goes first with placeholder records of the same length;
    // the real ones are known once the data has gone by.
    const std::string placeholder = frame(checked);
    throwIfFailed("write",
                  archiveFile_.write(placeholder.data(), placeholder.size()),
                  archive);
    // Uninitialised, since every read fills the bytes before they are used.
    auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
    for (NodeIndex file : dataOrder_) {
      model_.nodes[file].record =
          copyHashing(sourcePath(file), model_.nodes[file], archiveFile_,
                      archive, buffer.get());
    }
    // With no unpacked files no new directory is made, and `replace` then removes any old one
    // without putting a new one in its place.
    if (unpackedFiles_.empty()) {
      return;
    }
    const std::u16string unpacked = temporaryUnpacked(archive_);
    throwIfFailed("create_directory", platform::makeDirectory(unpacked),
                  unpacked);
    hasUnpacked_ = true;
    for (NodeIndex file : unpackedFiles_) {
      std::u16string target =
          path::native.appendPath(unpacked, model_.nativePath(file));
      std::u16string parent = path::native.parentPath(target);
      throwIfFailed("create_directories", platform::createDirectories(parent),
                    parent);
      platform::TargetFile copy;
      throwIfFailed("open", copy.create(target), target);
      model_.nodes[file].record = copyHashing(
          sourcePath(file), model_.nodes[file], copy, target, buffer.get());
      // Only the permission bits 0777 are applied.
      throwIfFailed("permissions",
                    copy.setPermissions(model_.nodes[file].permissions & 0777),
                    target);
      throwIfFailed("close", copy.close(), target);
    }
    // Extraction copies a file reached through a link from the link's own
    // path: each such path gets a copy of the file's first one.
    readerWalk.unpackedCopies([&](const std::string& path, NodeIndex file) {
      std::u16string own = model_.nativePath(file);
      std::u16string at = decodeUtf8Strict(path).value_or(u"");
      // The file's own path already holds its copy.
      if (at == own) {
        return;
      }
      std::u16string from = path::native.appendPath(unpacked, own);
      std::u16string to = path::native.appendPath(unpacked, at);
      std::u16string parent = path::native.parentPath(to);
      throwIfFailed("create_directories", platform::createDirectories(parent),
                    parent);
      throwIfFailed("copy_file", platform::copyFile(from, to, {}).code, from,
                    to);
    });
  }

  // Overwrites the placeholder text with the real one and syncs before closing, so the content is
  // on disk before the rename puts it in place.
  void finishArchive(const std::string& text) {
    const std::u16string archive = temporaryArchive(archive_);
    throwIfFailed("write",
                  archiveFile_.writeAt(kFrameFields, text.data(), text.size()),
                  archive);
    throwIfFailed("fsync", archiveFile_.sync(), archive);
    throwIfFailed("close", archiveFile_.close(), archive);
  }

  // Puts the new archive and unpacked-files directory in place. A step that
  // fails undoes the ones before it, so that the old ones stay.
  void replace() {
    // The order is: old directory aside, new directory in, archive renamed over. The archive
    // rename comes last because its success is what commits the pack. Undo renames report no
    // errors.
    const std::u16string unpacked = archive_ + kUnpackedSuffix;
    const std::u16string aside = setAsideUnpacked(archive_);
    const std::u16string newUnpacked = temporaryUnpacked(archive_);
    platform::NodeStatus status;
    // Anything standing at that path counts and is set aside.
    const bool hadUnpacked = platform::nodeStatus(unpacked, status) == 0;
    if (hadUnpacked) {
      throwIfFailed("rename", platform::renameReplacing(unpacked, aside),
                    unpacked, aside);
    }
    auto restoreOld = [&] {
      if (hadUnpacked) {
        platform::renameReplacing(aside, unpacked);
      }
    };
    if (hasUnpacked_) {
      if (platform::ErrorCode code =
              platform::renameReplacing(newUnpacked, unpacked);
          code != 0) {
        restoreOld();
        throw filesystem_error("rename", code, newUnpacked, unpacked);
      }
    }
    const std::u16string archive = temporaryArchive(archive_);
    if (platform::ErrorCode code = platform::renameReplacing(archive, archive_);
        code != 0) {
      if (hasUnpacked_) {
        platform::renameReplacing(unpacked, newUnpacked);
      }
      restoreOld();
      throw filesystem_error("rename", code, archive, archive_);
    }
    // The new archive is in place: the pack has succeeded. An old directory
    // that cannot be removed now is removed by the next pack.
    platform::removeTree(aside);
  }

  std::u16string source_;
  std::u16string archive_;
  // A reference: a Pack must not outlive the options it was given.
  const PackOptions& options_;
  SourceTreeModel model_;
  std::vector<NodeIndex> dataOrder_;
  std::vector<NodeIndex> unpackedFiles_;
  // The data area's total size, grown by `place` and checked against the header.
  std::uint64_t dataSize_ = 0;
  platform::TargetFile archiveFile_;
  // True once the new unpacked-files directory exists, so that `replace` knows to move it.
  bool hasUnpacked_ = false;
};

}  // namespace

// All three names share `kTemporaryMark`, so every pack finds and clears what an earlier one left.
std::u16string temporaryArchive(const std::u16string& archive) {
  return archive + kTemporaryMark + u"archive";
}

std::u16string temporaryUnpacked(const std::u16string& archive) {
  return archive + kTemporaryMark + u"unpacked";
}

std::u16string setAsideUnpacked(const std::u16string& archive) {
  return archive + kTemporaryMark + u"old-unpacked";
}

PackSummary pack(const std::u16string& source, const std::u16string& archive,
                 const PackOptions& options) {
  return Pack(source, archive, options).run();
}

}  // namespace quarrow::packer
