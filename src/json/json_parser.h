#ifndef QUARROW_JSON_JSON_PARSER_H_
#define QUARROW_JSON_JSON_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_value.h"

namespace quarrow {

// Values nested inside more containers than this are refused.
inline constexpr std::uint32_t kMaxJsonDepth = 1024;

// A strict, single-pass JSON reader over UTF-16 text. Failures are
// std::runtime_error with "<message> at offset <position>", the position in
// UTF-16 code units.
class JsonParser {
 public:
  // `source` must outlive the parser.
  explicit JsonParser(const std::u16string& source) : source_(source) {}

  JsonParser(const JsonParser&) = delete;
  JsonParser& operator=(const JsonParser&) = delete;

  // Reads one value at nesting depth `depth` (the root has depth 0).
  JsonValue parseValue(std::uint32_t depth);
  void skipWhitespace();
  // Throws std::runtime_error with `message`, " at offset " and position().
  [[noreturn]] void fail(std::string_view message) const;
  std::uint64_t position() const { return position_; }

 private:
  JsonValue parseObject(std::uint32_t depth);
  JsonValue parseArray(std::uint32_t depth);
  std::u16string parseString();
  JsonValue parseNumber();
  void parseLiteral(std::u16string_view literal);

  const std::u16string& source_;
  std::uint64_t position_ = 0;
};

// Parses a whole document: one value with only whitespace around it.
JsonValue parseJsonDocument(const std::u16string& text);

// Strict UTF-16 to UTF-8; throws std::runtime_error "Invalid Unicode in JSON"
// on an unpaired surrogate.
std::string toUtf8(std::u16string_view text);

}  // namespace quarrow

#endif  // QUARROW_JSON_JSON_PARSER_H_
