#include "archive/entry_rules.h"

#include <cstdint>
#include <stdexcept>

#include "json/json_value.h"
#include "text/decimal.h"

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
  for (char16_t unit : name) {
    if (isForbiddenNameUnit(unit)) {
      throw std::runtime_error(kUnsafeName);
    }
  }
}

}  // namespace quarrow
