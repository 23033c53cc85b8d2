#include "json/json_parser.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <memory_resource>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "text/utf.h"

namespace quarrow {
namespace {

constexpr char kNestedTooDeeply[] = "JSON is nested too deeply";
constexpr char kUnexpectedEnd[] = "Unexpected end of JSON";
constexpr char kInvalidLiteral[] = "Invalid literal";
constexpr char kExpectedObjectKey[] = "Expected object key";
constexpr char kExpectedColon[] = "Expected colon";
constexpr char kDuplicateObjectKey[] = "Duplicate object key";
constexpr char kExpectedComma[] = "Expected comma";
constexpr char kExpectedString[] = "Expected string";
constexpr char kUnterminatedString[] = "Unterminated string";
constexpr char kControlCharacter[] = "Control character in string";
constexpr char kIncompleteEscape[] = "Incomplete escape";
constexpr char kInvalidEscape[] = "Invalid escape";
constexpr char kIncompleteUnicodeEscape[] = "Incomplete Unicode escape";
constexpr char kInvalidUnicodeEscape[] = "Invalid Unicode escape";
constexpr char kInvalidNumber[] = "Invalid number";
constexpr char kTrailingData[] = "Trailing JSON data";
constexpr char kInvalidUnicode[] = "Invalid Unicode in JSON";

bool isWhitespace(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

bool isDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

// The value of a hexadecimal digit, or -1.
int hexDigitValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') {
    return unit - u'0';
  }
  if (unit >= u'a' && unit <= u'f') {
    return unit - u'a' + 10;
  }
  if (unit >= u'A' && unit <= u'F') {
    return unit - u'A' + 10;
  }
  return -1;
}

// Up to this many members, a key out of order is compared with each of the
// others; beyond it, a search tree finds equal keys.
constexpr std::size_t kFewMembers = 16;

// Units that end a run of ordinary string content.
bool isStringSpecial(char16_t unit) {
  return unit == u'"' || unit == u'\\' || unit < 0x20;
}

// Cuts a stack of pending items back to its height at construction, however
// the container that pushed them is left.
template <typename T>
class PendingScope {
 public:
  explicit PendingScope(std::vector<T>& pending)
      : pending_(pending), first_(pending.size()) {}
  PendingScope(const PendingScope&) = delete;
  PendingScope& operator=(const PendingScope&) = delete;
  ~PendingScope() {
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(first_),
                   pending_.end());
  }

  T* first() { return pending_.data() + first_; }
  std::size_t count() const { return pending_.size() - first_; }

 private:
  std::vector<T>& pending_;
  const std::size_t first_;
};

}  // namespace

bool JsonParser::atEnd() const {
  return position_ >= source_.size();
}

bool JsonParser::at(char16_t unit) const {
  return position_ < source_.size() && source_[position_] == unit;
}

JsonValue JsonParser::parseValue(std::uint32_t depth) {
  // Tested before any whitespace is skipped, so that the offset is where the
  // value was asked for.
  if (depth > kMaxJsonDepth) {
    fail(kNestedTooDeeply);
  }
  skipWhitespace();
  if (atEnd()) {
    fail(kUnexpectedEnd);
  }
  switch (source_[position_]) {
  case u'"': {
    JsonValue value(JsonKind::String);
    value.text = parseString();
    return value;
  }
  case u'{':
    return parseObject(depth + 1);
  case u'[':
    return parseArray(depth + 1);
  case u't': {
    parseLiteral(u"true");
    JsonValue value(JsonKind::Boolean);
    value.boolean = true;
    return value;
  }
  case u'f':
    parseLiteral(u"false");
    return JsonValue(JsonKind::Boolean);
  case u'n':
    parseLiteral(u"null");
    return JsonValue(JsonKind::Null);
  default:
    return parseNumber();
  }
}

void JsonParser::skipWhitespace() {
  const std::uint64_t size = source_.size();
  while (position_ < size && isWhitespace(source_[position_])) {
    ++position_;
  }
}

void JsonParser::fail(std::string_view message) const {
  // The messages are ASCII, so this already is their UTF-8 form.
  std::string text(message);
  text += " at offset ";
  text += std::to_string(position_);
  throw std::runtime_error(text);
}

JsonValue JsonParser::parseObject(std::uint32_t depth) {
  JsonValue object(JsonKind::Object);
  ++position_;  // '{'
  skipWhitespace();
  if (at(u'}')) {
    ++position_;
    return object;
  }
  PendingScope<JsonMember> members(pendingMembers_);
  // Keys that arrive in ascending order are unique if each exceeds the one
  // before. Once one has come out of order (an entry's "size" before its
  // "offset", say), a new key is compared with all before it: one by one
  // while there are few, and through a search tree of them all after that,
  // so that no object costs quadratic time. The members are sorted once, at
  // the end.
  bool ascending = true;
  // Nodes of the search tree come from one arena, released with it.
  std::optional<std::pmr::monotonic_buffer_resource> arena;
  std::optional<std::pmr::map<std::u16string_view, std::uint32_t>> seen;
  while (true) {
    skipWhitespace();
    if (!at(u'"')) {
      fail(kExpectedObjectKey);
    }
    JsonText key = parseString();
    skipWhitespace();
    if (!at(u':')) {
      fail(kExpectedColon);
    }
    ++position_;
    JsonValue value = parseValue(depth);
    // The offset of a duplicate is just past its value, before whitespace.
    const JsonMember* const first = members.first();
    const std::size_t count = members.count();
    if (ascending && count != 0 &&
        !(first[count - 1].first.view() < key.view())) {
      ascending = false;
    }
    if (!ascending && !seen && count >= kFewMembers) {
      // Key units never move (they are not stored inline), so these views
      // stay valid while the pending members are moved around.
      arena.emplace();
      seen.emplace(&*arena);
      for (std::size_t i = 0; i < count; ++i) {
        seen->emplace(first[i].first.view(), static_cast<std::uint32_t>(i));
      }
    }
    if (seen) {
      if (!seen->emplace(key.view(), static_cast<std::uint32_t>(count))
               .second) {
        fail(kDuplicateObjectKey);
      }
    } else if (!ascending) {
      for (std::size_t i = 0; i < count; ++i) {
        if (first[i].first == key) {
          fail(kDuplicateObjectKey);
        }
      }
    }
    pendingMembers_.push_back(JsonMember{std::move(key), std::move(value)});
    skipWhitespace();
    if (at(u'}')) {
      ++position_;
      break;
    }
    if (!at(u',')) {
      fail(kExpectedComma);
    }
    ++position_;
  }
  if (ascending) {
    object.members.assign(members.first(), members.count());
    return object;
  }
  // Sorting places, not members, moves each member only once. The search
  // tree, where there is one, has them in order already.
  order_.clear();
  if (seen) {
    for (const auto& [key, place] : *seen) {
      order_.push_back(place);
    }
  } else {
    const JsonMember* const first = members.first();
    order_.resize(members.count());
    std::iota(order_.begin(), order_.end(), std::uint32_t{0});
    std::sort(order_.begin(), order_.end(),
              [first](std::uint32_t left, std::uint32_t right) {
                return first[left].first.view() < first[right].first.view();
              });
  }
  object.members.assign(members.first(), members.count(), order_.data());
  return object;
}

JsonValue JsonParser::parseArray(std::uint32_t depth) {
  JsonValue array(JsonKind::Array);
  ++position_;  // '['
  skipWhitespace();
  if (at(u']')) {
    ++position_;
    return array;
  }
  PendingScope<JsonValue> elements(pendingElements_);
  while (true) {
    pendingElements_.push_back(parseValue(depth));
    skipWhitespace();
    if (at(u']')) {
      ++position_;
      break;
    }
    if (!at(u',')) {
      fail(kExpectedComma);
    }
    ++position_;
  }
  array.elements.assign(elements.first(), elements.count());
  return array;
}

JsonText JsonParser::parseString() {
  if (atEnd()) {
    fail(kExpectedString);
  }
  if (source_[position_++] != u'"') {
    fail(kExpectedString);
  }
  const char16_t* const data = source_.data();
  const std::uint64_t size = source_.size();
  const std::uint64_t start = position_;
  // Until the first escape the units are the source's own and need no copy.
  while (position_ < size && !isStringSpecial(data[position_])) {
    ++position_;
  }
  if (position_ < size && data[position_] == u'"') {
    JsonText text = textFrom(start);
    ++position_;
    return text;
  }
  std::u16string& result = decoded_;
  result.assign(data + start, static_cast<std::size_t>(position_ - start));
  while (true) {
    // Ordinary units are appended a run at a time; only the unit that ends
    // the run needs a closer look.
    const std::uint64_t runStart = position_;
    while (position_ < size && !isStringSpecial(data[position_])) {
      ++position_;
    }
    result.append(data + runStart,
                  static_cast<std::size_t>(position_ - runStart));
    if (position_ >= size) {
      fail(kUnterminatedString);
    }
    const char16_t unit = data[position_++];
    if (unit == u'"') {
      return JsonText(result);
    }
    if (unit != u'\\') {
      fail(kControlCharacter);
    }
    if (position_ >= size) {
      fail(kIncompleteEscape);
    }
    switch (data[position_++]) {
    case u'"':
      result.push_back(u'"');
      break;
    case u'/':
      result.push_back(u'/');
      break;
    case u'\\':
      result.push_back(u'\\');
      break;
    case u'b':
      result.push_back(u'\b');
      break;
    case u'f':
      result.push_back(u'\f');
      break;
    case u'n':
      result.push_back(u'\n');
      break;
    case u'r':
      result.push_back(u'\r');
      break;
    case u't':
      result.push_back(u'\t');
      break;
    case u'u':
      result.push_back(parseUnicodeEscape());
      break;
    default:
      fail(kInvalidEscape);
    }
  }
}

char16_t JsonParser::parseUnicodeEscape() {
  // Each escape is one code unit; surrogates are neither paired nor checked.
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    if (atEnd()) {
      fail(kIncompleteUnicodeEscape);
    }
    const int digit = hexDigitValue(source_[position_++]);
    if (digit < 0) {
      fail(kInvalidUnicodeEscape);
    }
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<char16_t>(value);
}

JsonValue JsonParser::parseNumber() {
  skipWhitespace();
  const std::uint64_t start = position_;
  if (at(u'-')) {
    ++position_;
  }
  if (atEnd()) {
    fail(kInvalidNumber);
  }
  if (at(u'0')) {
    // A leading zero stands alone; a digit after it is left to the caller.
    ++position_;
  } else if (source_[position_] >= u'1' && source_[position_] <= u'9') {
    skipDigits();
  } else {
    fail(kInvalidNumber);
  }
  if (at(u'.')) {
    ++position_;
    if (atEnd() || !isDigit(source_[position_])) {
      fail(kInvalidNumber);
    }
    skipDigits();
  }
  if (at(u'e') || at(u'E')) {
    ++position_;
    if (atEnd()) {
      fail(kInvalidNumber);
    }
    if (at(u'+') || at(u'-')) {
      ++position_;
    }
    if (atEnd() || !isDigit(source_[position_])) {
      fail(kInvalidNumber);
    }
    skipDigits();
  }
  JsonValue number(JsonKind::Number);
  number.text = textFrom(start);
  return number;
}

JsonText JsonParser::textFrom(std::uint64_t start) const {
  std::u16string_view units(source_.data() + start,
                            static_cast<std::size_t>(position_ - start));
  return borrowTexts_ ? JsonText::borrow(units) : JsonText(units);
}

void JsonParser::skipDigits() {
  const std::uint64_t size = source_.size();
  while (position_ < size && isDigit(source_[position_])) {
    ++position_;
  }
}

void JsonParser::parseLiteral(std::u16string_view literal) {
  // Unit by unit, so that the offset names the first unit that differs.
  for (char16_t expected : literal) {
    if (atEnd()) {
      fail(kInvalidLiteral);
    }
    if (source_[position_++] != expected) {
      fail(kInvalidLiteral);
    }
  }
}

JsonValue parseJsonDocument(std::u16string text) {
  auto document = std::make_unique<std::u16string>(std::move(text));
  JsonParser parser(*document, true);
  JsonValue root = parser.parseValue(0);
  parser.skipWhitespace();
  if (parser.position() != document->size()) {
    parser.fail(kTrailingData);
  }
  // The tree's texts point into the document, so the root's block keeps it.
  // A root without one copies its own text and lets the document go.
  if (root.kind == JsonKind::Object) {
    root.members.keepAlive(std::move(document));
  } else if (root.kind == JsonKind::Array) {
    root.elements.keepAlive(std::move(document));
  } else {
    root.text = root.text.view();
  }
  return root;
}

std::string toUtf8(std::u16string_view text) {
  if (text.empty()) {
    return {};
  }
  std::optional<std::string> encoded = encodeUtf8Strict(text);
  if (!encoded) {
    throw std::runtime_error(kInvalidUnicode);
  }
  return std::move(*encoded);
}

}  // namespace quarrow
