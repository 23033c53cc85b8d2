#ifndef QUARROW_JSON_JSON_VALUE_H_
#define QUARROW_JSON_JSON_VALUE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// One node of a parsed JSON document and everything below it. A Number keeps
// its source text; a String its decoded UTF-16 text. Object members are kept
// unique and in ascending order of their keys' UTF-16 code units.
class JsonValue {
 public:
  // std::u16string's less-than compares code units as unsigned 16-bit values.
  using Members = std::map<std::u16string, JsonValue, std::less<>>;
  using Elements = std::vector<JsonValue>;

  JsonValue() = default;
  explicit JsonValue(JsonKind valueKind) : kind(valueKind) {}

  // Moving hands over text, members and elements in constant time; the source
  // keeps its kind and flag and is left with all three empty.
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(JsonValue&& other) noexcept;
  JsonValue(const JsonValue&) = delete;
  JsonValue& operator=(const JsonValue&) = delete;
  ~JsonValue() = default;

  // The member stored under exactly `key`, or nullptr. Always nullptr for a
  // value that is not an Object.
  const JsonValue* findMember(std::u16string_view key) const;

  // Moves key and value in when no equal key is present (flag true). When one
  // is, nothing changes and key and value stay with the caller (flag false).
  std::pair<Members::iterator, bool> insertMember(std::u16string&& key,
                                                  JsonValue&& value);

  void appendElement(JsonValue&& value);

  JsonKind kind = JsonKind::Null;
  bool boolean = false;
  std::u16string text;
  Members members;
  Elements elements;
};

}  // namespace quarrow

#endif  // QUARROW_JSON_JSON_VALUE_H_
