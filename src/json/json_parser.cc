#include "json/json_parser.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "json/json_arena.h"
#include "json/json_value.h"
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

bool isWhitespace(char16_t unit) {
  // Most units between tokens are none of the four: one comparison says so.
  return unit <= u' ' &&
         (unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n');
}

bool isDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

// Units that end a run of ordinary string content.
bool isStringSpecial(char16_t unit) {
  return unit == u'"' || unit == u'\\' || unit < 0x20;
}

constexpr std::uint64_t kLaneOnes = 0x0001000100010001;
constexpr std::uint64_t kLaneHighBits = 0x8000800080008000;

// Nonzero when one of the four 16-bit lanes of `lanes` is 0. The lowest
// bit set is the high bit of the lowest such lane; bits above it may be set
// for lanes that are not 0.
std::uint64_t zeroLanes(std::uint64_t lanes) {
  return (lanes - kLaneOnes) & ~lanes & kLaneHighBits;
}

// The position of the first unit from `data[position]` on that
// isStringSpecial, or `size` when there is none. Strings are mostly
// ordinary units, so four are tested at once, each as a 16-bit lane.
std::uint64_t stringRunEnd(const char16_t* data, std::uint64_t position,
                           std::uint64_t size) {
#if defined(__SSE2__)
  // Eight at a time where the machine has the vector instructions: most
  // strings (keys, names, numbers' texts) end in the first eight units.
  const __m128i quote = _mm_set1_epi16(u'"');
  const __m128i backslash = _mm_set1_epi16(u'\\');
  const __m128i controlBits = _mm_set1_epi16(static_cast<short>(0xFFE0));
  while (size - position >= 8) {
    const __m128i units =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + position));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, quote),
                                  _mm_cmpeq_epi16(units, backslash)),
                     _mm_cmpeq_epi16(_mm_and_si128(units, controlBits),
                                     _mm_setzero_si128()));
    if (const int mask = _mm_movemask_epi8(special); mask != 0) {
      // Two mask bits per unit, the first unit's lowest.
      const auto firstBit =
          static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(mask)));
      return position + firstBit / 2;
    }
    position += 8;
  }
#endif
  while (size - position >= 4) {
    std::uint64_t units = 0;
    std::memcpy(&units, data + position, sizeof units);
    const std::uint64_t special = zeroLanes(units ^ (kLaneOnes * u'"')) |
                                  zeroLanes(units ^ (kLaneOnes * u'\\')) |
                                  zeroLanes(units & (kLaneOnes * 0xFFE0));
    if (special != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // The first unit in memory is the lowest lane.
        return position + static_cast<unsigned>(std::countr_zero(special)) / 16;
      }
      break;
    }
    position += 4;
  }
  while (position < size && !isStringSpecial(data[position])) {
    ++position;
  }
  return position;
}

// A strict, single-pass reader of one document, building its values in
// `arena`.
class JsonParser {
 public:
  // `source` and `arena` must outlive the parser and the values it returns.
  JsonParser(const std::u16string& source, JsonArena& arena)
      : source_(source), arena_(arena) {}
  JsonParser(const JsonParser&) = delete;
  JsonParser& operator=(const JsonParser&) = delete;

  // Reads one value at nesting depth `depth` (the root has depth 0) and
  // leaves position() just past it.
  JsonValue parseValue(std::uint32_t depth);
  // Advances over spaces, tabs, carriage returns and line feeds only.
  void skipWhitespace();
  // Throws std::runtime_error with `message`, " at offset " and position().
  [[noreturn]] void fail(std::string_view message) const;
  std::uint64_t position() const { return position_; }

 private:
  // Both require position() at the opening bracket; `depth` is the depth of
  // the values inside.
  JsonValue parseObject(std::uint32_t depth);
  JsonValue parseArray(std::uint32_t depth);
  // Reads a string from its opening quotation mark through its closing one
  // and returns the decoded units. Used for values and member keys alike.
  std::u16string_view parseString();
  // Reads the four hexadecimal digits after "\u" as one code unit.
  char16_t parseUnicodeEscape();
  JsonValue parseNumber();
  // Matches `literal` unit by unit from the current position.
  void parseLiteral(std::u16string_view literal);
  void skipDigits();
  bool atEnd() const;
  // Whether the unit at the current position is `unit`; false at the end.
  bool at(char16_t unit) const;

  const std::u16string& source_;
  JsonArena& arena_;
  std::uint64_t position_ = 0;
  // Members and elements of the containers being read.
  JsonScratch scratch_;
  // The decoded units of a string that holds escapes.
  std::u16string decoded_;
};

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
  case u'"':
    return JsonValue(JsonKind::String, parseString());
  case u'{':
    return parseObject(depth + 1);
  case u'[':
    return parseArray(depth + 1);
  case u't':
    parseLiteral(u"true");
    return JsonValue(true);
  case u'f':
    parseLiteral(u"false");
    return JsonValue(false);
  case u'n':
    parseLiteral(u"null");
    return JsonValue();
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
  JsonObjectBuilder object(scratch_);
  ++position_;  // '{'
  skipWhitespace();
  if (at(u'}')) {
    ++position_;
    return object.finish(arena_);
  }
  while (true) {
    skipWhitespace();
    if (!at(u'"')) {
      fail(kExpectedObjectKey);
    }
    const std::u16string_view key = parseString();
    skipWhitespace();
    if (!at(u':')) {
      fail(kExpectedColon);
    }
    ++position_;
    const JsonValue value = parseValue(depth);
    // The offset of a duplicate is just past its value, before whitespace.
    if (!object.insertMember(key, value)) {
      fail(kDuplicateObjectKey);
    }
    skipWhitespace();
    if (at(u'}')) {
      ++position_;
      return object.finish(arena_);
    }
    if (!at(u',')) {
      fail(kExpectedComma);
    }
    ++position_;
  }
}

JsonValue JsonParser::parseArray(std::uint32_t depth) {
  JsonArrayBuilder array(scratch_);
  ++position_;  // '['
  skipWhitespace();
  if (at(u']')) {
    ++position_;
    return array.finish(arena_);
  }
  while (true) {
    array.appendElement(parseValue(depth));
    skipWhitespace();
    if (at(u']')) {
      ++position_;
      return array.finish(arena_);
    }
    if (!at(u',')) {
      fail(kExpectedComma);
    }
    ++position_;
  }
}

std::u16string_view JsonParser::parseString() {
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
  position_ = stringRunEnd(data, position_, size);
  if (position_ < size && data[position_] == u'"') {
    return {data + start, static_cast<std::size_t>(position_++ - start)};
  }
  std::u16string& result = decoded_;
  result.assign(data + start, static_cast<std::size_t>(position_ - start));
  while (true) {
    // Ordinary units are appended a run at a time; only the unit that ends
    // the run needs a closer look.
    const std::uint64_t runStart = position_;
    position_ = stringRunEnd(data, position_, size);
    result.append(data + runStart,
                  static_cast<std::size_t>(position_ - runStart));
    if (position_ >= size) {
      fail(kUnterminatedString);
    }
    const char16_t unit = data[position_++];
    if (unit == u'"') {
      // Only the decoded units need a place of their own.
      auto* copy = static_cast<char16_t*>(
          arena_.allocate(result.size() * sizeof(char16_t)));
      std::copy(result.begin(), result.end(), copy);
      return {copy, result.size()};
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
  return JsonValue(
      JsonKind::Number,
      std::u16string_view(source_.data() + start,
                          static_cast<std::size_t>(position_ - start)));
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

}  // namespace

JsonDocument parseJsonDocument(std::u16string text) {
  JsonDocument document;
  document.storage_ = std::make_unique<JsonDocument::Storage>();
  document.storage_->text = std::move(text);
  const std::u16string& source = document.storage_->text;
  JsonParser parser(source, document.storage_->arena);
  document.root_ = parser.parseValue(0);
  parser.skipWhitespace();
  if (parser.position() != source.size()) {
    parser.fail(kTrailingData);
  }
  return document;
}

}  // namespace quarrow
