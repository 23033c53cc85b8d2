#ifndef QUARROW_ARCHIVE_ENTRY_RULES_H_
#define QUARROW_ARCHIVE_ENTRY_RULES_H_

#include <cstdint>
#include <string_view>

#include "json/json_value.h"

namespace quarrow {

// The members of an entry that the walk reads, each nullptr when absent.
// An entry has a handful of members, and a walk asks for several of them:
// one pass over the members finds them all.
struct EntryFields {
  explicit EntryFields(const JsonValue& entry);

  // A link is an entry with "link" and without "files".
  bool isLink() const { return files == nullptr && link != nullptr; }
  // Whether a file's content comes from the unpacked-files directory.
  bool isUnpacked() const {
    return unpacked != nullptr && unpacked->kind() == JsonKind::Boolean &&
           unpacked->boolean();
  }

  const JsonValue* files = nullptr;
  const JsonValue* link = nullptr;
  const JsonValue* size = nullptr;
  const JsonValue* offset = nullptr;
  const JsonValue* unpacked = nullptr;
};

// Reads a "size" or "offset" member (nullptr when absent) as an unsigned
// 64-bit number written in plain ASCII digits, as a String or a Number.
// Throws std::runtime_error "Missing or invalid numeric ASAR field",
// "Invalid numeric ASAR field" or "ASAR numeric field is too large".
std::uint64_t readNumericField(const JsonValue* field);

// Throws std::runtime_error "Unsafe or unsupported ASAR entry name" unless
// `name` is one plain path component: not empty, not "." or "..", and free
// of U+0000 and of / \ : < > " | ? *.
void checkEntryName(std::u16string_view name);

}  // namespace quarrow

#endif  // QUARROW_ARCHIVE_ENTRY_RULES_H_
