#include "json/json_parser.h"

#include <stdexcept>

namespace quarrow {

// Placeholder until the parser lands.
JsonValue JsonParser::parseValue(std::uint32_t) {
  fail("Unexpected end of JSON");
}
void JsonParser::skipWhitespace() {}
void JsonParser::fail(std::string_view message) const {
  throw std::runtime_error(std::string(message) + " at offset " +
                           std::to_string(position_));
}
JsonValue parseJsonDocument(const std::u16string& text) {
  JsonParser parser(text);
  return parser.parseValue(0);
}
std::string toUtf8(std::u16string_view) {
  throw std::runtime_error("Invalid Unicode in JSON");
}

}  // namespace quarrow
