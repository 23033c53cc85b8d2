/*
 * Resolves a link's text to the header entry it names. The text is split at both / and \, and each
 * component, after checkEntryName, is looked up in the current entry's "files" object, starting
 * from the header root.
 */
#include <stdexcept>

#include "archive/archive_extractor.h"
#include "archive/entry_rules.h"

namespace quarrow {
namespace {

constexpr char kInvalidTarget[] = "Invalid ASAR link target";
constexpr char kMissingTarget[] = "ASAR link target does not exist";

}  // namespace

const JsonValue& ArchiveExtractor::resolveLinkTarget(
    std::u16string_view linkText) const {
  // Link texts name entries from the root, never from the link's directory;
  // "." and ".." are refused by the name rule rather than interpreted.
  const JsonValue* current = &header_.root();
  std::size_t position = 0;
  // Empty text names the root itself; a trailing separator ends the loop, so "a/" resolves like
  // "a".
  while (position < linkText.size()) {
    std::size_t separator = linkText.find_first_of(u"/\\", position);
    std::u16string_view component =
        linkText.substr(position, separator == std::u16string_view::npos
                                      ? std::u16string_view::npos
                                      : separator - position);
    checkEntryName(component);
    const JsonValue* table = current->findMember(u"files");
    // A component below a file entry, or a "files" that is not an object, makes the target
    // invalid.
    if (table == nullptr || table->kind() != JsonKind::Object) {
      throw std::runtime_error(kInvalidTarget);
    }
    current = table->findMember(component);
    if (current == nullptr) {
      throw std::runtime_error(kMissingTarget);
    }
    if (separator == std::u16string_view::npos) {
      break;
    }
    position = separator + 1;
  }
  return *current;
}

}  // namespace quarrow
