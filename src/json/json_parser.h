#ifndef QUARROW_JSON_JSON_PARSER_H_
#define QUARROW_JSON_JSON_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.h"

namespace quarrow {

// Values nested inside more containers than this are refused.
inline constexpr std::uint32_t kMaxJsonDepth = 1024;

// A strict, single-pass JSON reader over UTF-16 text. Failures are
// std::runtime_error with "<message> at offset <position>", the position in
// UTF-16 code units.
class JsonParser {
 public:
  // `source` must outlive the parser. With `borrowTexts`, keys and texts that
  // need no decoding point into `source` instead of being copied, and
  // `source` must then outlive the values as well.
  explicit JsonParser(const std::u16string& source, bool borrowTexts = false)
      : source_(source), borrowTexts_(borrowTexts) {}

  JsonParser(const JsonParser&) = delete;
  JsonParser& operator=(const JsonParser&) = delete;

  // Reads one value at nesting depth `depth` (the root has depth 0) and
  // leaves position() just past it. Throws on the first error.
  JsonValue parseValue(std::uint32_t depth);
  // Advances over spaces, tabs, carriage returns and line feeds only.
  void skipWhitespace();
  // Throws std::runtime_error with `message`, " at offset " and position().
  // `message` is UTF-8 (the parser's own messages are ASCII).
  [[noreturn]] void fail(std::string_view message) const;
  std::uint64_t position() const { return position_; }

  // Reads a string from its opening quotation mark through its closing one
  // and returns the decoded units. Used for values and member keys alike.
  JsonText parseString();
  // Skips whitespace, then reads one number; its text is kept as written.
  JsonValue parseNumber();

 private:
  // Both require position() at the opening bracket; `depth` is the depth of
  // the values inside.
  JsonValue parseObject(std::uint32_t depth);
  JsonValue parseArray(std::uint32_t depth);
  // Reads the four hexadecimal digits after "\u" as one code unit.
  char16_t parseUnicodeEscape();
  // The units from `start` to the current position, borrowed or copied.
  JsonText textFrom(std::uint64_t start) const;
  // Matches `literal` unit by unit from the current position.
  void parseLiteral(std::u16string_view literal);
  void skipDigits();
  bool atEnd() const;
  // Whether the unit at the current position is `unit`; false at the end.
  bool at(char16_t unit) const;

  const std::u16string& source_;
  const bool borrowTexts_;
  std::uint64_t position_ = 0;
  // Members and elements of the containers being read, innermost last; each
  // container takes its own into a block of exactly their number when it
  // closes, so no block carries unused capacity.
  std::vector<JsonMember> pendingMembers_;
  std::vector<JsonValue> pendingElements_;
  // The sorted places of an object's members that came out of order.
  std::vector<std::uint32_t> order_;
  // The decoded units of a string that holds escapes.
  std::u16string decoded_;
};

// Parses a whole document: one value of any kind with only whitespace around
// it. Anything else after the value fails with "Trailing JSON data". The
// returned tree keeps `text` and points into it rather than copying keys and
// texts out of it.
JsonValue parseJsonDocument(std::u16string text);

// Strict UTF-16 to UTF-8; throws std::runtime_error "Invalid Unicode in JSON"
// on an unpaired surrogate.
std::string toUtf8(std::u16string_view text);

}  // namespace quarrow

#endif  // QUARROW_JSON_JSON_PARSER_H_
