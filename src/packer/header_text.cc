/*
 * Writes the archive header as JSON from the source tree model, recursing down from the root.
 * Directories become "files" objects keyed by member name, links become "link", and files carry
 * their size, flags, offset or unpacked mark, and an integrity record. With withRecords false,
 * each record is a zero-filled placeholder whose shape depends only on the file's size.
 */
#include "packer/header_text.h"

#include "packer/header_json.h"

namespace quarrow::packer {
namespace {

constexpr std::size_t kDigestDigits = 64;

void appendEntry(const SourceTreeModel& model, NodeIndex index,
                 bool withRecords, std::string& out) {
  const Node& node = model.nodes[index];
  switch (node.kind) {
  case NodeKind::Directory:
    out += "{\"files\":{";
    for (std::size_t i = 0; i < node.members.size(); ++i) {
      if (i != 0) {
        out += ',';
      }
      const Node& member = model.nodes[node.members[i]];
      appendJsonString(out, member.name);
      out += ':';
      appendEntry(model, node.members[i], withRecords, out);
    }
    out += "}}";
    return;
  case NodeKind::Link:
    out += "{\"link\":";
    appendJsonString(out, node.targetPath);
    out += '}';
    return;
  case NodeKind::File:
    break;
  }
  out += "{\"size\":";
  out += std::to_string(node.size);
  if (node.executable) {
    out += ",\"executable\":true";
  }
  if (node.unpacked) {
    out += ",\"unpacked\":true";
  } else {
    // The offset is written as a quoted JSON string, not as a number.
    out += ",\"offset\":\"";
    out += std::to_string(node.offset);
    out += '"';
  }
  out += ",\"integrity\":";
  out += withRecords ? node.record : placeholderRecord(node.size);
  out += '}';
}

}  // namespace

// The loop writes size / kBlockSize + 1 block digests. A size of 0 gives one, and a size of
// exactly kBlockSize gives two, the second for no bytes.
std::string placeholderRecord(std::uint64_t size) {
  const std::string zeros(kDigestDigits, '0');
  std::string record = "{\"algorithm\":\"SHA256\",\"hash\":\"" + zeros +
                       "\",\"blockSize\":" + std::to_string(kBlockSize) +
                       ",\"blocks\":[";
  // Every whole block, then the rest: a shorter block, or the digest of no
  // bytes when nothing is left.
  for (std::uint64_t block = 0; block <= size / kBlockSize; ++block) {
    if (block != 0) {
      record += ',';
    }
    record += '"' + zeros + '"';
  }
  return record + "]}";
}

std::string headerText(const SourceTreeModel& model, bool withRecords) {
  std::string text;
  appendEntry(model, kRoot, withRecords, text);
  return text;
}

}  // namespace quarrow::packer
