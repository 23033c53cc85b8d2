#include "json/json_value.h"

namespace quarrow {

JsonValue::JsonValue(JsonValue&& other) noexcept
    : kind(other.kind),
      boolean(other.boolean),
      text(std::move(other.text)),
      members(std::move(other.members)),
      elements(std::move(other.elements)) {
  // Moved-from standard containers are only "valid"; this type promises empty.
  other.text.clear();
  other.members.clear();
  other.elements.clear();
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this != &other) {
    // Take the source over before releasing our own fields: the source may
    // live inside them (a child moved into its own ancestor).
    JsonValue taken(std::move(other));
    kind = taken.kind;
    boolean = taken.boolean;
    text = std::move(taken.text);
    members = std::move(taken.members);
    elements = std::move(taken.elements);
  }
  return *this;
}

const JsonValue* JsonValue::findMember(std::u16string_view key) const {
  if (kind != JsonKind::Object) {
    return nullptr;
  }
  auto found = members.find(key);
  return found == members.end() ? nullptr : &found->second;
}

std::pair<JsonValue::Members::iterator, bool> JsonValue::insertMember(
    std::u16string&& key, JsonValue&& value) {
  auto place = members.lower_bound(key);
  if (place != members.end() && place->first == key) {
    return {place, false};
  }
  return {members.emplace_hint(place, std::move(key), std::move(value)), true};
}

void JsonValue::appendElement(JsonValue&& value) {
  elements.push_back(std::move(value));
}

}  // namespace quarrow
