#ifndef QUARROW_JSON_JSON_VALUE_H_
#define QUARROW_JSON_JSON_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "json/json_storage.h"

namespace quarrow {

// The codes are part of the interface: other code tests kinds against them.
enum class JsonKind : std::int32_t {
  Null = 0,
  Boolean = 1,
  Number = 2,
  String = 3,
  Object = 4,
  Array = 5,
};

class JsonValue;

// A key and the value stored under it; `first` and `second`, as in a map.
struct JsonMember;

// Object members, unique and in ascending order of their keys' code units.
class JsonMembers : public JsonBuffer<JsonMember> {
 public:
  // The member whose key has exactly the units of `key`, or end().
  const JsonMember* find(std::u16string_view key) const;
  // The first member whose key is not less than `key`, or end().
  const JsonMember* lowerBound(std::u16string_view key) const;
};

using JsonElements = JsonBuffer<JsonValue>;

// One node of a parsed JSON document and everything below it. A Number keeps
// its source text; a String its decoded UTF-16 text. Object members are kept
// unique and in ascending order of their keys' UTF-16 code units.
class JsonValue {
 public:
  using Members = JsonMembers;
  using Elements = JsonElements;

  JsonValue() = default;
  explicit JsonValue(JsonKind valueKind) : kind(valueKind) {}

  // Moving hands over text, members and elements in constant time; the source
  // keeps its kind and flag and is left with all three empty.
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(JsonValue&& other) noexcept;
  JsonValue(const JsonValue&) = delete;
  JsonValue& operator=(const JsonValue&) = delete;
  ~JsonValue();

  // The member stored under exactly `key`, or nullptr. Always nullptr for a
  // value that is not an Object.
  const JsonValue* findMember(std::u16string_view key) const;

  // Moves key and value in when no equal key is present (flag true). When one
  // is, nothing changes and key and value stay with the caller (flag false).
  // The parser builds whole objects at once instead; this is for building a
  // value piece by piece.
  std::pair<Members::iterator, bool> insertMember(std::u16string&& key,
                                                  JsonValue&& value);

  void appendElement(JsonValue&& value);

  JsonKind kind = JsonKind::Null;
  bool boolean = false;
  JsonText text;
  Members members;
  Elements elements;
};

struct JsonMember {
  JsonText first;
  JsonValue second;
};

// A header holds hundreds of thousands of values; their size is its memory.
static_assert(sizeof(JsonValue) <= 36 && sizeof(JsonMember) <= 48);

}  // namespace quarrow

#endif  // QUARROW_JSON_JSON_VALUE_H_
