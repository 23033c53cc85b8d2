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

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace quarrow {
namespace {

constexpr char kMissingField[] = "Missing or invalid numeric ASAR field";
constexpr char kInvalidField[] = "Invalid numeric ASAR field";
constexpr char kFieldTooLarge[] = "ASAR numeric field is too large";
constexpr char kUnsafeName[] = "Unsafe or unsupported ASAR entry name";

// The units a name may not hold, all of them ASCII.
constexpr char16_t kForbiddenNameUnits[] = {u'\0', u'/', u'\\', u':', u'<',
                                            u'>',  u'"', u'|',  u'?', u'*'};

// A table of them, for one look per unit.
constexpr std::array<bool, 128> kForbiddenNameTable = [] {
  std::array<bool, 128> forbidden{};
  for (char16_t unit : kForbiddenNameUnits) {
    forbidden[unit] = true;
  }
  return forbidden;
}();

// Whether `name` holds a forbidden unit. Names are checked by the million:
// where the machine has vector instructions, eight units are compared with
// each forbidden one at once, and the last eight of a longer name overlap
// the ones before rather than go one by one.
bool holdsForbiddenUnit(std::u16string_view name) {
  const char16_t* const units = name.data();
  const std::size_t size = name.size();
#if defined(__SSE2__)
  constexpr std::size_t kLanes = 8;
  if (size >= kLanes) {
    __m128i found = _mm_setzero_si128();
    const auto test = [&](std::size_t at) {
      const __m128i lanes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
      for (char16_t unit : kForbiddenNameUnits) {
        found = _mm_or_si128(
            found,
            _mm_cmpeq_epi16(lanes, _mm_set1_epi16(static_cast<short>(unit))));
      }
    };
    for (std::size_t at = 0; at + kLanes < size; at += kLanes) {
      test(at);
    }
    test(size - kLanes);
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  bool forbidden = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t unit = units[i];
    forbidden |= unit < kForbiddenNameTable.size() && kForbiddenNameTable[unit];
  }
  return forbidden;
}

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
  if (name.empty() || (name.size() <= 2 && (name == u"." || name == u".."))) {
    throw std::runtime_error(kUnsafeName);
  }
  if (holdsForbiddenUnit(name)) {
    throw std::runtime_error(kUnsafeName);
  }
}

}  // namespace quarrow
