// The JSON reader on any text. Only its own failures may come out, each as
// "<message> at offset <n>" with n inside the text; a document it accepts
// must keep its keys in code-unit order and its number texts as written, and
// must come back unchanged when written out and read again.

#include "json/json_parser.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "check.h"
#include "json/json_value.h"
#include "text/utf.h"

namespace {

using quarrow::JsonKind;
using quarrow::JsonValue;
using quarrow::fuzz::require;

bool isDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

// The number grammar, written out once more: -?(0|[1-9][0-9]*)(.[0-9]+)?
// ([eE][+-]?[0-9]+)?
bool isNumberText(std::u16string_view text) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) {
      ++i;
    }
    return i > start;
  };
  if (i < text.size() && text[i] == u'-') {
    ++i;
  }
  if (i < text.size() && text[i] == u'0') {
    ++i;
  } else if (i == text.size() || text[i] == u'0' || !digits()) {
    return false;
  }
  if (i < text.size() && text[i] == u'.') {
    ++i;
    if (!digits()) {
      return false;
    }
  }
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
      ++i;
    }
    if (!digits()) {
      return false;
    }
  }
  return i == text.size();
}

void writeString(std::u16string_view text, std::u16string& out) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  out.push_back(u'"');
  for (char16_t unit : text) {
    if (unit == u'"' || unit == u'\\') {
      out.push_back(u'\\');
      out.push_back(unit);
    } else if (unit < 0x20) {
      out.append(u"\\u00");
      out.push_back(kHex[unit >> 4]);
      out.push_back(kHex[unit & 0xF]);
    } else {
      // Everything else, lone surrogates included, is taken over raw.
      out.push_back(unit);
    }
  }
  out.push_back(u'"');
}

// Writes `value` as JSON and checks, on the way, what the parser promises
// about it. `source` is the text it was read from.
void write(const JsonValue& value, std::u16string_view source,
           std::uint32_t depth, std::u16string& out) {
  require(depth <= quarrow::kMaxJsonDepth, "no value deeper than the limit");
  switch (value.kind()) {
  case JsonKind::Null:
    out.append(u"null");
    break;
  case JsonKind::Boolean:
    out.append(value.boolean() ? u"true" : u"false");
    break;
  case JsonKind::Number:
    require(isNumberText(value.text()), "a number keeps a valid number text");
    require(source.find(value.text()) != std::u16string_view::npos,
            "a number text stands in the source as it is");
    out.append(value.text());
    break;
  case JsonKind::String:
    writeString(value.text(), out);
    break;
  case JsonKind::Object: {
    out.push_back(u'{');
    const std::u16string_view* previous = nullptr;
    for (const auto& [key, member] : value.members()) {
      // char16_t units compare as unsigned 16-bit numbers.
      require(previous == nullptr || *previous < key,
              "members come in ascending code-unit order");
      if (previous != nullptr) {
        out.push_back(u',');
      }
      previous = &key;
      writeString(key, out);
      out.push_back(u':');
      write(member, source, depth + 1, out);
    }
    out.push_back(u'}');
    break;
  }
  case JsonKind::Array: {
    out.push_back(u'[');
    bool first = true;
    for (const JsonValue& element : value.elements()) {
      if (!first) {
        out.push_back(u',');
      }
      first = false;
      write(element, source, depth + 1, out);
    }
    out.push_back(u']');
    break;
  }
  default:
    require(false, "a value has one of the six kinds");
  }
  if (value.kind() != JsonKind::Object) {
    require(value.members().empty(), "only an object has members");
  }
  if (value.kind() != JsonKind::Array) {
    require(value.elements().empty(), "only an array has elements");
  }
  if (value.kind() != JsonKind::Boolean) {
    require(!value.boolean(), "only a boolean has its flag set");
  }
}

constexpr std::string_view kMessages[] = {
    "JSON is nested too deeply",
    "Unexpected end of JSON",
    "Invalid literal",
    "Expected object key",
    "Expected colon",
    "Duplicate object key",
    "Expected comma",
    "Expected string",
    "Unterminated string",
    "Control character in string",
    "Incomplete escape",
    "Invalid escape",
    "Incomplete Unicode escape",
    "Invalid Unicode escape",
    "Invalid number",
    "Trailing JSON data",
};

// Messages that can only be raised once the text has run out.
constexpr std::string_view kAtTheEnd[] = {
    "Unexpected end of JSON",
    "Unterminated string",
    "Incomplete escape",
    "Incomplete Unicode escape",
};

void checkFailure(std::string_view what, std::size_t textLength) {
  constexpr std::string_view kAtOffset = " at offset ";
  std::size_t at = what.rfind(kAtOffset);
  require(at != std::string_view::npos, "a failure names its offset");
  std::string_view message = what.substr(0, at);
  std::string_view digits = what.substr(at + kAtOffset.size());
  bool known = false;
  for (std::string_view candidate : kMessages) {
    known = known || message == candidate;
  }
  require(known, "a failure has one of the parser's messages");
  require(!digits.empty() && digits.size() <= 20 &&
              (digits.size() == 1 || digits[0] != '0'),
          "the offset is plain decimal");
  std::uint64_t offset = 0;
  for (char digit : digits) {
    require(digit >= '0' && digit <= '9', "the offset is plain decimal");
    offset = offset * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  require(offset <= textLength, "the offset lies inside the text");
  for (std::string_view end : kAtTheEnd) {
    if (message == end) {
      require(offset == textLength, "an early end is reported at the end");
    }
  }
  if (message == "Trailing JSON data") {
    require(offset < textLength, "trailing data is reported where it starts");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // Bytes that are not UTF-8 become lone surrogates, which the parser must
  // take as ordinary units inside strings.
  std::u16string text = quarrow::decodeUtf8Escaped(
      std::string_view(reinterpret_cast<const char*>(data), size));
  quarrow::JsonDocument document;
  try {
    document = quarrow::parseJsonDocument(text);
  } catch (const std::runtime_error& failure) {
    checkFailure(failure.what(), text.size());
    return 0;
  }
  std::u16string written;
  write(document.root(), text, 0, written);
  quarrow::JsonDocument again;
  try {
    again = quarrow::parseJsonDocument(written);
  } catch (const std::runtime_error&) {
    require(false, "what the parser accepted, written out, parses again");
  }
  std::u16string rewritten;
  write(again.root(), written, 0, rewritten);
  require(rewritten == written,
          "keys, order, strings and number texts survive a round trip");
  return 0;
}
