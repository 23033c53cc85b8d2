#include "archive/entry_rules.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "json/json_value.h"

namespace quarrow {
namespace {

constexpr char kMissingField[] = "Missing or invalid numeric ASAR field";
constexpr char kInvalidField[] = "Invalid numeric ASAR field";
constexpr char kFieldTooLarge[] = "ASAR numeric field is too large";
constexpr char kUnsafeName[] = "Unsafe or unsupported ASAR entry name";

bool isForbiddenNameUnit(char16_t unit) {
  switch (unit) {
  case u'\0':
  case u'/':
  case u'\\':
  case u':':
  case u'<':
  case u'>':
  case u'"':
  case u'|':
  case u'?':
  case u'*':
    return true;
  default:
    return false;
  }
}

}  // namespace

std::uint64_t readNumericField(const JsonValue* field) {
  if (field == nullptr ||
      (field->kind() != JsonKind::String &&
       field->kind() != JsonKind::Number) ||
      field->text().empty()) {
    throw std::runtime_error(kMissingField);
  }
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char16_t unit : field->text()) {
    if (unit < u'0' || unit > u'9') {
      throw std::runtime_error(kInvalidField);
    }
    auto digit = static_cast<std::uint64_t>(unit - u'0');
    // Refuse before multiplying, so nothing ever wraps.
    if (value > (kMax - digit) / 10) {
      throw std::runtime_error(kFieldTooLarge);
    }
    value = value * 10 + digit;
  }
  return value;
}

void checkEntryName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") {
    throw std::runtime_error(kUnsafeName);
  }
  for (char16_t unit : name) {
    if (isForbiddenNameUnit(unit)) {
      throw std::runtime_error(kUnsafeName);
    }
  }
}

}  // namespace quarrow
