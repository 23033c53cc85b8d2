#include "json/json_value.h"

#include <algorithm>
#include <cstddef>

namespace quarrow {

const JsonMember* JsonMembers::lowerBound(std::u16string_view key) const {
  return std::lower_bound(
      begin(), end(), key,
      [](const JsonMember& member, std::u16string_view wanted) {
        return member.first.view() < wanted;
      });
}

const JsonMember* JsonMembers::find(std::u16string_view key) const {
  // An entry has a handful of members, looked up by fixed keys of differing
  // lengths: a scan mostly rejects on the length alone, which beats the
  // ordered comparisons of a search.
  constexpr std::size_t kScanLimit = 8;
  if (size() <= kScanLimit) {
    return std::find_if(begin(), end(), [key](const JsonMember& member) {
      return member.first == key;
    });
  }
  const JsonMember* place = lowerBound(key);
  return place != end() && place->first == key ? place : end();
}

JsonValue::JsonValue(JsonValue&& other) noexcept
    : kind(other.kind),
      boolean(other.boolean),
      text(std::move(other.text)),
      members(std::move(other.members)),
      elements(std::move(other.elements)) {}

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

// Out of line: destroying the members needs JsonMember complete.
JsonValue::~JsonValue() = default;

const JsonValue* JsonValue::findMember(std::u16string_view key) const {
  if (kind != JsonKind::Object) {
    return nullptr;
  }
  const JsonMember* found = members.find(key);
  return found == members.end() ? nullptr : &found->second;
}

std::pair<JsonValue::Members::iterator, bool> JsonValue::insertMember(
    std::u16string&& key, JsonValue&& value) {
  const JsonMember* place = members.lowerBound(key);
  if (place != members.end() && place->first == key) {
    return {place, false};
  }
  const auto index = static_cast<std::size_t>(place - members.begin());
  JsonMember& inserted =
      members.insert(index, JsonMember{JsonText(key), std::move(value)});
  key.clear();
  return {&inserted, true};
}

void JsonValue::appendElement(JsonValue&& value) {
  elements.insert(elements.size(), std::move(value));
}

}  // namespace quarrow
