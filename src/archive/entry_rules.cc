#include "archive/entry_rules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>

#include "json/json_value.h"
#include "text/decimal.h"

namespace quarrow {
namespace {

constexpr char kMissingField[] = "Missing or invalid numeric ASAR field";
constexpr char kInvalidField[] = "Invalid numeric ASAR field";
constexpr char kFieldTooLarge[] = "ASAR numeric field is too large";
constexpr char kUnsafeName[] = "Unsafe or unsupported ASAR entry name";

// The units a name may not hold, all of them ASCII: one look at a table
// per unit, for names are checked by the million.
constexpr std::array<bool, 128> kForbiddenNameUnits = [] {
  std::array<bool, 128> forbidden{};
  for (char unit : std::string_view("\0/\\:<>\"|?*", 10)) {
    forbidden[static_cast<unsigned char>(unit)] = true;
  }
  return forbidden;
}();

// Whether `key`, known to be as long as `literal`, holds its units: a
// comparison of a fixed size, which compiles to a few loads.
template <std::size_t N>
bool sameUnits(std::u16string_view key, const char16_t (&literal)[N]) {
  return std::memcmp(key.data(), literal, (N - 1) * sizeof(char16_t)) == 0;
}

}  // namespace

EntryFields::EntryFields(const JsonValue& entry) {
  const std::span<const JsonMember> members = entry.members();
  // Past a few members the lookups search in key order, so that an entry
  // made to hold very many members costs little each time a link leads to
  // it.
  constexpr std::size_t kScanLimit = 8;
  if (members.size() > kScanLimit) {
    files = entry.findMember(u"files");
    link = entry.findMember(u"link");
    size = entry.findMember(u"size");
    offset = entry.findMember(u"offset");
    unpacked = entry.findMember(u"unpacked");
    return;
  }
  for (const auto& [key, value] : members) {
    // The length tells the wanted keys apart, so one comparison of units
    // settles each member.
    switch (key.size()) {
    case 4:
      if (sameUnits(key, u"size")) {
        size = &value;
      } else if (sameUnits(key, u"link")) {
        link = &value;
      }
      break;
    case 5:
      if (sameUnits(key, u"files")) {
        files = &value;
      }
      break;
    case 6:
      if (sameUnits(key, u"offset")) {
        offset = &value;
      }
      break;
    case 8:
      if (sameUnits(key, u"unpacked")) {
        unpacked = &value;
      }
      break;
    default:
      break;
    }
  }
}

std::uint64_t readNumericField(const JsonValue* field) {
  if (field == nullptr ||
      (field->kind() != JsonKind::String &&
       field->kind() != JsonKind::Number) ||
      field->text().empty()) {
    throw std::runtime_error(kMissingField);
  }
  Decimal number = readDecimal(field->text());
  switch (number.status) {
  case Decimal::Status::Read:
    break;
  case Decimal::Status::NotDigits:
    throw std::runtime_error(kInvalidField);
  case Decimal::Status::TooLarge:
    throw std::runtime_error(kFieldTooLarge);
  }
  return number.value;
}

void checkEntryName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") {
    throw std::runtime_error(kUnsafeName);
  }
  bool forbidden = false;
  for (char16_t unit : name) {
    forbidden |= unit < kForbiddenNameUnits.size() && kForbiddenNameUnits[unit];
  }
  if (forbidden) {
    throw std::runtime_error(kUnsafeName);
  }
}

}  // namespace quarrow
