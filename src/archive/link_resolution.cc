/*
 * Follows ASAR links in a parsed header to the entries they finally name. followLink swaps a link
 * entry and its fields for the link's end. linkEnd walks from link to link through
 * resolveLinkTarget, which reads each link text from the header root. It stores every link it
 * passes in linkEnds_, so later calls answer from that map.
 */
#include <stdexcept>
#include <unordered_set>

#include "archive/archive_reader.h"
#include "archive/entry_rules.h"

namespace quarrow {
namespace {

constexpr char kInvalidLink[] = "Invalid ASAR link";
constexpr char kCircularLink[] = "Circular ASAR link";
constexpr char kInvalidTarget[] = "Invalid ASAR link target";
constexpr char kMissingTarget[] = "ASAR link target does not exist";

}  // namespace

// An entry that is not a link comes back untouched; for a link, fields is overwritten to describe
// the end, so callers should read fields only after this call.
const JsonValue& ArchiveReader::followLink(const JsonValue& entry,
                                           EntryFields& fields,
                                           const LinkChain& chain) {
  if (!fields.isLink()) {
    return entry;
  }
  const JsonValue* end = linkEnd(entry);
  // A null end means the links form a ring; an end already in the chain is a directory reached
  // through links that would contain itself.
  if (end == nullptr || chain.contains(end)) {
    throw std::runtime_error(kCircularLink);
  }
  fields = EntryFields(*end);
  return *end;
}

const JsonValue* ArchiveReader::linkEnd(const JsonValue& link) {
  // Where a link ends never changes, so each link is followed once and a
  // chain of links costs linear time.
  if (auto known = linkEnds_.find(&link); known != linkEnds_.end()) {
    return known->second;
  }
  std::unordered_set<const JsonValue*> passed{&link};
  const JsonValue* current = &link;
  const JsonValue* end = nullptr;
  for (;;) {
    const JsonValue* text = EntryFields(*current).link;
    if (text->kind() != JsonKind::String || text->text().empty()) {
      throw std::runtime_error(kInvalidLink);
    }
    const JsonValue& target = resolveLinkTarget(text->text());
    // A target already resolved ends the walk with its stored end, null included, so a link
    // leading into a known ring also gets null.
    if (auto known = linkEnds_.find(&target); known != linkEnds_.end()) {
      end = known->second;
      break;
    }
    if (!EntryFields(target).isLink()) {
      end = &target;
      break;
    }
    if (!passed.insert(&target).second) {
      break;  // The links form a ring and have no end.
    }
    current = &target;
  }
  // Every link passed shares one end: for a→b→c with c a plain entry, a and b both map to c; for a
  // ring a→b→a, both map to null.
  for (const JsonValue* passedLink : passed) {
    linkEnds_.emplace(passedLink, end);
  }
  return end;
}

const JsonValue& ArchiveReader::resolveLinkTarget(
    std::u16string_view linkText) const {
  // Link texts name entries from the root, never from the link's directory;
  // "." and ".." are refused by the name rule rather than interpreted.
  const JsonValue* current = &header_.root();
  std::size_t position = 0;
  while (position < linkText.size()) {
    std::size_t separator = linkText.find_first_of(u"/\\", position);
    std::u16string_view component =
        linkText.substr(position, separator == std::u16string_view::npos
                                      ? std::u16string_view::npos
                                      : separator - position);
    checkEntryName(component);
    const JsonValue* table = current->findMember(u"files");
    if (table == nullptr || table->kind() != JsonKind::Object) {
      throw std::runtime_error(kInvalidTarget);
    }
    current = table->findMember(component);
    if (current == nullptr) {
      throw std::runtime_error(kMissingTarget);
    }
    // A trailing separator leaves position at the text's end, so "a/" resolves like "a".
    if (separator == std::u16string_view::npos) {
      break;
    }
    position = separator + 1;
  }
  return *current;
}

}  // namespace quarrow
