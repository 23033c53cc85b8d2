#include "json/json_parser.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "support/expect_throw_msg.h"

namespace quarrow {
namespace {

using namespace std::string_literals;

// A compact, unambiguous rendering of a tree: numbers as their text, strings
// quoted with every unit outside printable ASCII (and '"', '\') as \uXXXX,
// members in iteration order. It also flags content a kind must not have.
std::string describe(const JsonValue& value) {
  if (value.kind() != JsonKind::Boolean && value.boolean()) {
    ADD_FAILURE() << "flag set on a value of kind "
                  << static_cast<int>(value.kind());
  }
  if (value.kind() != JsonKind::String && value.kind() != JsonKind::Number &&
      !value.text().empty()) {
    ADD_FAILURE() << "text on a value of kind "
                  << static_cast<int>(value.kind());
  }
  if (value.kind() != JsonKind::Object && !value.members().empty()) {
    ADD_FAILURE() << "members on a value of kind "
                  << static_cast<int>(value.kind());
  }
  if (value.kind() != JsonKind::Array && !value.elements().empty()) {
    ADD_FAILURE() << "elements on a value of kind "
                  << static_cast<int>(value.kind());
  }
  auto quote = [](std::u16string_view text) {
    std::string out = "\"";
    for (char16_t unit : text) {
      if (unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\') {
        out += static_cast<char>(unit);
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X",
                      static_cast<unsigned>(unit));
        out += escape;
      }
    }
    return out + "\"";
  };
  switch (value.kind()) {
  case JsonKind::Null:
    return "null";
  case JsonKind::Boolean:
    return value.boolean() ? "true" : "false";
  case JsonKind::Number: {
    std::string out;
    for (char16_t unit : value.text()) {
      out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
  }
  case JsonKind::String:
    return quote(value.text());
  case JsonKind::Object: {
    std::string out = "{";
    for (const auto& member : value.members()) {
      if (out.size() > 1) {
        out += ",";
      }
      out += quote(member.key) + ":" + describe(member.value);
    }
    return out + "}";
  }
  case JsonKind::Array: {
    std::string out = "[";
    for (const JsonValue& element : value.elements()) {
      if (out.size() > 1) {
        out += ",";
      }
      out += describe(element);
    }
    return out + "]";
  }
  }
  return "?";
}

// Renders an input for failure output: printable ASCII as is, the rest as
// \uXXXX, long inputs cut short.
std::string show(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) {
    if (out.size() > 80) {
      return out + "...";
    }
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X",
                    static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out;
}

// A lone surrogate cannot be written in a literal, so build around it.
std::u16string withUnit(std::u16string before, char16_t unit,
                        const std::u16string& after) {
  before.push_back(unit);
  return before + after;
}

std::u16string repeat(std::u16string_view piece, int count) {
  std::u16string out;
  for (int i = 0; i < count; ++i) {
    out += piece;
  }
  return out;
}

struct FailureCase {
  std::u16string input;
  std::string message;  // with its offset
};

void expectFailures(const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(show(c.input));
    EXPECT_THROW_MSG(parseJsonDocument(c.input), std::runtime_error, c.message);
  }
}

struct SuccessCase {
  std::u16string input;
  std::string tree;  // as describe() renders it
};

void expectSuccesses(const std::vector<SuccessCase>& cases) {
  for (const SuccessCase& c : cases) {
    SCOPED_TRACE(show(c.input));
    try {
      EXPECT_EQ(describe(parseJsonDocument(c.input).root()), c.tree);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "threw: " << e.what();
    }
  }
}

TEST(JsonParserTest, ValuesOfEveryKind) {
  expectSuccesses({
      {u"null", "null"},
      {u"true", "true"},
      {u"false", "false"},
      {u"0", "0"},
      {u"\"\"", "\"\""},
      {u"\"abc\"", "\"abc\""},
      {u"{}", "{}"},
      {u"[]", "[]"},
      {u"[null,true,false,0,\"s\",{},[]]", "[null,true,false,0,\"s\",{},[]]"},
      {u"{\"a\":{\"b\":[1,{\"c\":null}]},\"d\":\"e\"}",
       "{\"a\":{\"b\":[1,{\"c\":null}]},\"d\":\"e\"}"},
      // Elements keep source order; they are not sorted.
      {u"[3,1,2]", "[3,1,2]"},
  });
}

TEST(JsonParserTest, WhitespaceIsOnlyTheFourUnits) {
  expectSuccesses({
      {u"{ }", "{}"},
      {u"[ ]", "[]"},
      {u" \t\r\n{}\n\t\r ", "{}"},
      {u"{}  \t\n\r\n", "{}"},
      {u"[ 1 , 2 ]", "[1,2]"},
      {u"{ \"a\" : 1 , \"b\"\t:\n[ ] }", "{\"a\":1,\"b\":[]}"},
  });
  expectFailures({
      {u"\f{}", "Invalid number at offset 0"},
      {u"\v1", "Invalid number at offset 0"},
      {u"\u00A01", "Invalid number at offset 0"},
      {u"\uFEFF{}", "Invalid number at offset 0"},
      {u"\u20281", "Invalid number at offset 0"},
      {u"{}\f", "Trailing JSON data at offset 2"},
      {u"{}\u00A0", "Trailing JSON data at offset 2"},
      {u"{}\uFEFF", "Trailing JSON data at offset 2"},
      {u"[1,\f2]", "Invalid number at offset 3"},
  });
}

TEST(JsonParserTest, NumbersKeepTheirText) {
  expectSuccesses({
      {u"-0.5E+3", "-0.5E+3"},
      {u"0", "0"},
      {u"-0", "-0"},
      {u"-12", "-12"},
      {u"3.50", "3.50"},
      {u"1E+06", "1E+06"},
      {u"1.0", "1.0"},
      {u"1E3", "1E3"},
      {u"1e-7", "1e-7"},
      {u"0.000", "0.000"},
      {u"0e0", "0e0"},
      {u"-0.0e-0", "-0.0e-0"},
      {u"123456789012345678901234567890123456789",
       "123456789012345678901234567890123456789"},
      {u"  42  ", "42"},
      {u"[0,-0,1.0,10,1e5]", "[0,-0,1.0,10,1e5]"},
      {u"{\"size\":1234,\"offset\":\"5678\"}",
       "{\"offset\":\"5678\",\"size\":1234}"},
  });
}

TEST(JsonParserTest, StringsDecodeTheNineEscapes) {
  expectSuccesses({
      {u"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
       "\"\\u0022\\u005C/\\u0008\\u000C\\u000A\\u000D\\u0009\""},
      {u"\"\\u0041\\u00e9\\u00E9\\uABCD\\uabcd\"",
       "\"A\\u00E9\\u00E9\\uABCD\\uABCD\""},
      // One unit per escape; surrogates are neither paired nor checked.
      {u"\"\\uD83D\\uDE00\"", "\"\\uD83D\\uDE00\""},
      {u"\"\\uDE00\"", "\"\\uDE00\""},
      {u"\"\\uD83D\"", "\"\\uD83D\""},
      {u"\"\\uDE00\\uD83D\"", "\"\\uDE00\\uD83D\""},
      {u"\"\\u0000\"", "\"\\u0000\""},
      {u"\"a\\u0000b\"", "\"a\\u0000b\""},
      {u"\"x\\\\u0041\"", "\"x\\u005Cu0041\""},
  });
}

TEST(JsonParserTest, RawUnitsAreTakenOverUnchanged) {
  expectSuccesses({
      {u"\"\u007F\"", "\"\\u007F\""},
      {u"\" \"", "\" \""},
      {u"\"\U0001F600\"", "\"\\uD83D\\uDE00\""},
      {u"\"\uFEFF\u00E9\uFFFF\"", "\"\\uFEFF\\u00E9\\uFFFF\""},
      {u"\"'/\"", "\"'/\""},
      {withUnit(u"\"", 0xD800, u"\""), "\"\\uD800\""},
      {withUnit(u"\"a", 0xDFFF, u"b\""), "\"a\\uDFFFb\""},
      {withUnit(u"[\"", 0xDC00, u"\\uD800\"]"), "[\"\\uDC00\\uD800\"]"},
  });
  // The decoded units of a long string survive intact across runs of plain
  // units and escapes.
  std::u16string input = u"\"";
  std::string expected = "\"";
  for (int i = 0; i < 1000; ++i) {
    input += u"abc\\n";
    expected += "abc\\u000A";
  }
  input += u"\"";
  expected += "\"";
  expectSuccesses({{input, expected}});
}

TEST(JsonParserTest, UnitsThatEndARunAreFoundAtEveryPlace) {
  // Strings are scanned several units at a time: a quotation mark, backslash
  // or control unit must be found wherever it falls, and units that share
  // a byte or most bits with one of them must not be mistaken for it.
  const char16_t lookalikes[] = {0x0122, 0x2200, 0x2222, 0x015C, 0x5C00,
                                 0x0020, 0x0120, 0x007F, 0x8022, 0xFFE0,
                                 0xFFFF, 0x0021, 0x005B, 0x005D};
  for (std::size_t before = 0; before < 9; ++before) {
    SCOPED_TRACE(before);
    const std::u16string plain(before, u'a');
    const std::string shown(before, 'a');
    const std::string end = std::to_string(before + 2);
    expectSuccesses({
        {u"[\"" + plain + u"\",1]", "[\"" + shown + "\",1]"},
        {u"\"" + plain + u"\\nb\"", "\"" + shown + "\\u000Ab\""},
    });
    expectFailures({
        {u"\"" + plain + u"\x1F\"",
         "Control character in string at offset " + end},
        {u"\"" + plain + u"\0abcdef\""s,
         "Control character in string at offset " + end},
    });
    for (char16_t unit : lookalikes) {
      const std::u16string text = u"\"" + plain + unit + u"bcdefgh\"";
      const JsonDocument document = parseJsonDocument(text);
      EXPECT_EQ(document.root().text(), text.substr(1, text.size() - 2))
          << static_cast<unsigned>(unit);
    }
  }
}

TEST(JsonParserTest, MembersAreOrderedByCodeUnits) {
  expectSuccesses({
      {u"{\"b\":1,\"B\":2,\"a.txt\":3,\"a\":4,\"ab\":5,\"_x\":6}",
       "{\"B\":2,\"_x\":6,\"a\":4,\"a.txt\":3,\"ab\":5,\"b\":1}"},
      {u"{\"a\":1,\"A\":2}", "{\"A\":2,\"a\":1}"},
      // A key that begins with a surrogate pair sorts before U+E000..U+FFFF.
      {u"{\"\uFFFD\":1,\"\uE000\":2,\"\U0001F600\":3,\"\u00E9\":4}",
       "{\"\\u00E9\":4,\"\\uD83D\\uDE00\":3,\"\\uE000\":2,\"\\uFFFD\":1}"},
      // A NUL unit makes a key of its own, after its prefix and before "a.".
      {u"{\"a.\":1,\"a\\u0000\":2,\"a\":3}",
       "{\"a\":3,\"a\\u0000\":2,\"a.\":1}"},
      {u"{\"a\":{\"a\":1},\"b\":[{\"a\":1},{\"a\":2}]}",
       "{\"a\":{\"a\":1},\"b\":[{\"a\":1},{\"a\":2}]}"},
  });
}

TEST(JsonParserTest, DuplicateKeysAreRefusedAfterTheirValue) {
  expectFailures({
      {u"{\"a\":1,\"a\":2}", "Duplicate object key at offset 12"},
      {u"{\"a\":1,\"b\":2,\"a\":3}", "Duplicate object key at offset 18"},
      // Different spellings of the same units are the same key.
      {u"{\"a\":1,\"\\u0061\":2}", "Duplicate object key at offset 17"},
      {u"{\"\\u0061\":1,\"a\":2}", "Duplicate object key at offset 17"},
      {u"{\"\U0001F600\":1,\"\\uD83D\\uDE00\":2}",
       "Duplicate object key at offset 24"},
      {u"{\"a\\u0000\":1,\"a\\u0000\":2}", "Duplicate object key at offset 24"},
      {u"{\"\":1,\"\":2}", "Duplicate object key at offset 10"},
      // The offset is just past the whole value, before any whitespace.
      {u"{\"a\":1,\"a\":{\"b\":[1, 2]} }", "Duplicate object key at offset 23"},
      {u"{\"a\":1,\"a\" : \"xyz\" ,\"c\":3}",
       "Duplicate object key at offset 18"},
      {u"[{\"x\":{\"a\":1,\"a\":null}}]", "Duplicate object key at offset 21"},
      // The value is read before the key is checked, so its own error wins.
      {u"{\"a\":1,\"a\":tru}", "Invalid literal at offset 15"},
      // Once a key has come out of order, later keys in order are checked
      // against all the keys before them, not only against the last one.
      {u"{\"b\":1,\"a\":2,\"c\":3,\"c\":4}",
       "Duplicate object key at offset 24"},
      {u"{\"a\":1,\"c\":2,\"b\":3,\"d\":4,\"a\":5}",
       "Duplicate object key at offset 30"},
  });
}

// An object whose keys come in falling order, every third key written with
// an escape, and every value an object of its own: the members of the outer
// object wait while the inner ones are read.
std::u16string shuffledObject(int count) {
  std::u16string text = u"{";
  for (int i = count - 1; i >= 0; --i) {
    const std::string digits = std::to_string(i);
    text += i % 3 == 0 ? u"\"\\u006B" : u"\"k";
    text += std::u16string(digits.begin(), digits.end());
    text += u"\":{\"n\":" + std::u16string(digits.begin(), digits.end()) +
            u",\"m\":[1]},";
  }
  text.back() = u'}';
  return text;
}

TEST(JsonParserTest, ManyKeysOutOfOrder) {
  const int count = 3000;
  const JsonDocument document = parseJsonDocument(shuffledObject(count));
  const JsonValue& object = document.root();
  ASSERT_EQ(object.members().size(), static_cast<std::size_t>(count));
  std::vector<std::u16string> keys;
  for (const auto& [key, member] : object.members()) {
    keys.emplace_back(key);
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (int i = 0; i < count; i += 7) {
    const std::string digits = std::to_string(i);
    const JsonValue* member =
        object.findMember(u"k" + std::u16string(digits.begin(), digits.end()));
    ASSERT_NE(member, nullptr) << i;
    ASSERT_NE(member->findMember(u"n"), nullptr) << i;
    EXPECT_EQ(member->findMember(u"n")->text(),
              std::u16string(digits.begin(), digits.end()));
  }

  // A key repeated at the end, in order with the key before it, that first
  // came long before.
  std::u16string repeated = shuffledObject(count);
  repeated.back() = u',';
  repeated += u"\"k2999\":0}";
  expectFailures({{repeated, "Duplicate object key at offset " +
                                 std::to_string(repeated.size() - 1)}});
}

TEST(JsonParserTest, RepeatedKeysAreFoundInObjectsOfAnySize) {
  // Few keys are compared one by one, many through a hash table; either
  // way a repeat is found wherever its first use was, whether the keys came
  // in order or not.
  for (int count : {2, 15, 16, 17, 100}) {
    for (bool falling : {false, true}) {
      for (int repeat : {0, count / 2, count - 1}) {
        auto key = [](int i) {
          const std::string digits = std::to_string(1000 + i);
          return u"\"k" + std::u16string(digits.begin(), digits.end()) + u"\"";
        };
        std::u16string text = u"{";
        for (int i = 0; i < count; ++i) {
          text += key(falling ? count - 1 - i : i) + u":0,";
        }
        SCOPED_TRACE(show(text));
        EXPECT_EQ(parseJsonDocument(text.substr(0, text.size() - 1) + u"}")
                      .root()
                      .members()
                      .size(),
                  static_cast<std::size_t>(count));
        text += key(repeat) + u":[]";
        expectFailures({{text + u"}", "Duplicate object key at offset " +
                                          std::to_string(text.size())}});
      }
    }
  }
}

TEST(JsonParserTest, TreesOutliveTheTextTheyWereReadFrom) {
  // The tree points into the text it was read from; the caller's copy of the
  // text and the parse's own locals may all be gone while the tree is read.
  // Under the address checker a stale view would be reported here.
  JsonDocument document;
  {
    std::u16string text =
        u"{\"files\":{\"b\":{\"size\":12,\"offset\":\"3\"},"
        u"\"a\\u0041\":[\"x\",-1.5e3]}}";
    document = parseJsonDocument(text);
    text.assign(text.size(), u'#');
  }
  EXPECT_EQ(describe(document.root()),
            "{\"files\":{\"aA\":[\"x\",-1.5e3],"
            "\"b\":{\"offset\":\"3\",\"size\":12}}}");
  const JsonDocument moved(std::move(document));
  EXPECT_EQ(moved.root()
                .findMember(u"files")
                ->findMember(u"b")
                ->findMember(u"size")
                ->text(),
            u"12");

  // Texts short enough to be stored inside a string object, roots of every
  // kind: moving the document must not move the units its values refer to.
  for (const std::u16string text :
       {u"\"ab\"", u"-0.25", u"{\"a\":\"b\"}", u"[\"q\"]", u"true", u"{}"}) {
    SCOPED_TRACE(show(text));
    JsonDocument first = parseJsonDocument(text);
    const std::string expected = describe(first.root());
    JsonDocument second(std::move(first));
    JsonDocument third;
    third = std::move(second);
    EXPECT_EQ(describe(third.root()), expected);
  }
}

TEST(JsonParserTest, FailureMessagesAndOffsets) {
  expectFailures({
      // Unexpected end of JSON: only whitespace where a value is expected.
      {u"", "Unexpected end of JSON at offset 0"},
      {u"   \r\n\t\n", "Unexpected end of JSON at offset 7"},
      {u"[", "Unexpected end of JSON at offset 1"},
      {u"[1,", "Unexpected end of JSON at offset 3"},
      {u"[1, \n", "Unexpected end of JSON at offset 5"},
      {u"{\"a\":", "Unexpected end of JSON at offset 5"},
      {u"{\"a\": ", "Unexpected end of JSON at offset 6"},

      // Invalid literal: index of the first differing unit plus one, or the
      // length when the text ends inside it.
      {u"tru", "Invalid literal at offset 3"},
      {u"trux", "Invalid literal at offset 4"},
      {u"t", "Invalid literal at offset 1"},
      {u"tRUE", "Invalid literal at offset 2"},
      {u"fals", "Invalid literal at offset 4"},
      {u"falze", "Invalid literal at offset 4"},
      {u"nul", "Invalid literal at offset 3"},
      {u"nulL", "Invalid literal at offset 4"},
      {u"[nil]", "Invalid literal at offset 3"},
      {u"{\"a\":f}", "Invalid literal at offset 7"},

      // Expected object key.
      {u"{", "Expected object key at offset 1"},
      {u"{ \n", "Expected object key at offset 3"},
      {u"{,}", "Expected object key at offset 1"},
      {u"{\"a\":1,}", "Expected object key at offset 7"},
      {u"{\"a\":1, }", "Expected object key at offset 8"},
      {u"{\"a\":1,", "Expected object key at offset 7"},
      {u"{a:1}", "Expected object key at offset 1"},
      {u"{ 'a':1}", "Expected object key at offset 2"},
      {u"{1:1}", "Expected object key at offset 1"},

      // Expected colon.
      {u"{\"a\" 1}", "Expected colon at offset 5"},
      {u"{\"a\"", "Expected colon at offset 4"},
      {u"{\"a\"  ", "Expected colon at offset 6"},
      {u"{\"a\",1}", "Expected colon at offset 4"},
      {u"{\"a\"=1}", "Expected colon at offset 4"},

      // Expected comma: the unit after a member or element, or the length.
      {u"[1 2]", "Expected comma at offset 3"},
      {u"[1", "Expected comma at offset 2"},
      {u"[1 ", "Expected comma at offset 3"},
      {u"[1;2]", "Expected comma at offset 2"},
      {u"[1}", "Expected comma at offset 2"},
      {u"[truex]", "Expected comma at offset 5"},
      {u"[\"a\"\"b\"]", "Expected comma at offset 4"},
      {u"{\"a\":1", "Expected comma at offset 6"},
      {u"{\"a\":1 ", "Expected comma at offset 7"},
      {u"{\"a\":1 \"b\":2}", "Expected comma at offset 7"},
      {u"{\"a\":nullx}", "Expected comma at offset 9"},
      {u"{\"a\":1]", "Expected comma at offset 6"},
      {u"{\"a\":01}", "Expected comma at offset 6"},

      // Unterminated string: the length of the text.
      {u"\"", "Unterminated string at offset 1"},
      {u"\"abc", "Unterminated string at offset 4"},
      {u"\"a\\\"", "Unterminated string at offset 4"},
      {u"\"\\u0041", "Unterminated string at offset 7"},
      {u"{\"a", "Unterminated string at offset 3"},
      {u"{\"a\":\"b", "Unterminated string at offset 7"},

      // Control character in string: index of the raw unit plus one.
      {u"\"a\tb\"", "Control character in string at offset 3"},
      {u"\"\n\"", "Control character in string at offset 2"},
      {u"\"\r\"", "Control character in string at offset 2"},
      {u"\"\x1F\"", "Control character in string at offset 2"},
      {u"\"ab\0\""s, "Control character in string at offset 4"},
      {u"{\"k\x01\":1}", "Control character in string at offset 4"},

      // Incomplete escape: a backslash as the last unit.
      {u"\"\\", "Incomplete escape at offset 2"},
      {u"\"abc\\", "Incomplete escape at offset 5"},

      // Invalid escape: index of the letter plus one.
      {u"\"a\\qb\"", "Invalid escape at offset 4"},
      {u"\"\\U0041\"", "Invalid escape at offset 3"},
      {u"\"\\x41\"", "Invalid escape at offset 3"},
      {u"\"\\'\"", "Invalid escape at offset 3"},
      {u"\"\\0\"", "Invalid escape at offset 3"},
      {u"\"\\ \"", "Invalid escape at offset 3"},
      {u"\"\\\u00E9\"", "Invalid escape at offset 3"},
      {u"\"\\\t\"", "Invalid escape at offset 3"},
      {u"\"\\B\"", "Invalid escape at offset 3"},

      // Incomplete Unicode escape: the text ends within the four digits.
      {u"\"\\u", "Incomplete Unicode escape at offset 3"},
      {u"\"\\u1", "Incomplete Unicode escape at offset 4"},
      {u"\"\\u12", "Incomplete Unicode escape at offset 5"},
      {u"\"\\u123", "Incomplete Unicode escape at offset 6"},

      // Invalid Unicode escape: index of the bad digit plus one.
      {u"\"\\u12G4\"", "Invalid Unicode escape at offset 6"},
      {u"\"\\u\"", "Invalid Unicode escape at offset 4"},
      {u"\"\\u12\"", "Invalid Unicode escape at offset 6"},
      {u"\"\\u 123\"", "Invalid Unicode escape at offset 4"},
      {u"\"\\u00g0\"", "Invalid Unicode escape at offset 6"},
      {u"\"\\u00\uFF110\"", "Invalid Unicode escape at offset 6"},
      {u"\"\\u+123\"", "Invalid Unicode escape at offset 4"},

      // Invalid number: index of the first unit that does not fit, or the
      // length when the text ends early.
      {u"-", "Invalid number at offset 1"},
      {u"[1,]", "Invalid number at offset 3"},
      {u"[,]", "Invalid number at offset 1"},
      {u"+1", "Invalid number at offset 0"},
      {u".5", "Invalid number at offset 0"},
      {u"1.", "Invalid number at offset 2"},
      {u"1.e5", "Invalid number at offset 2"},
      {u"1e", "Invalid number at offset 2"},
      {u"1e+", "Invalid number at offset 3"},
      {u"1E-x", "Invalid number at offset 3"},
      {u"1ex", "Invalid number at offset 2"},
      {u"-a", "Invalid number at offset 1"},
      {u"--1", "Invalid number at offset 1"},
      {u"- 1", "Invalid number at offset 1"},
      {u"-.5", "Invalid number at offset 1"},
      {u"}", "Invalid number at offset 0"},
      {u"]", "Invalid number at offset 0"},
      {u",", "Invalid number at offset 0"},
      {u":", "Invalid number at offset 0"},
      {u"Infinity", "Invalid number at offset 0"},
      {u"-Infinity", "Invalid number at offset 1"},
      {u"NaN", "Invalid number at offset 0"},
      {u"True", "Invalid number at offset 0"},
      {u"'a'", "Invalid number at offset 0"},
      {u"\x01", "Invalid number at offset 0"},
      {u"\uFF11", "Invalid number at offset 0"},
      {u"\u0663", "Invalid number at offset 0"},
      {u"1.\u0663", "Invalid number at offset 2"},
      {u"{\"a\":.5}", "Invalid number at offset 5"},
      {u"{\"a\":}", "Invalid number at offset 5"},
      {u"[1, ]", "Invalid number at offset 4"},

      // Trailing JSON data: the first unit after the whitespace.
      {u"{} x", "Trailing JSON data at offset 3"},
      {u"01", "Trailing JSON data at offset 1"},
      {u"-01", "Trailing JSON data at offset 2"},
      {u"00", "Trailing JSON data at offset 1"},
      {u"truex", "Trailing JSON data at offset 4"},
      {u"1 2", "Trailing JSON data at offset 2"},
      {u"1.5.3", "Trailing JSON data at offset 3"},
      {u"\"a\"\"b\"", "Trailing JSON data at offset 3"},
      {u"[]]", "Trailing JSON data at offset 2"},
      {u"{}}", "Trailing JSON data at offset 2"},
      {u"{} \n {}", "Trailing JSON data at offset 5"},
      {u"null\0"s, "Trailing JSON data at offset 4"},
  });
}

TEST(JsonParserTest, OffsetsCountUtf16Units) {
  // Each of these characters is two units (four bytes in UTF-8).
  const std::u16string wide = u"\U0001F600\U0001D11E\U00010000";
  ASSERT_EQ(wide.size(), 6u);
  expectFailures({
      {u"{\"\":1,}", "Expected object key at offset 6"},
      {u"{\"" + wide + u"\":1,}", "Expected object key at offset 12"},
      {u"{\"" + wide + u"\" 1}", "Expected colon at offset 10"},
      {u"{\"" + wide + u"\":x}", "Invalid number at offset 10"},
      {u"[\"" + wide + u"\"] x", "Trailing JSON data at offset 11"},
      {u"\"" + wide + u"\\q\"", "Invalid escape at offset 9"},
      {u"\"\u00E9\u4E2D\" 1", "Trailing JSON data at offset 5"},
  });
}

TEST(JsonParserTest, NestingLimit) {
  static_assert(kMaxJsonDepth == 1024);
  auto arrays = [](int count, std::u16string_view inner) {
    return repeat(u"[", count) + std::u16string(inner) + repeat(u"]", count);
  };
  auto objects = [](int count, std::u16string_view inner) {
    return repeat(u"{\"a\":", count) + std::u16string(inner) +
           repeat(u"}", count);
  };

  const JsonDocument deepest = parseJsonDocument(arrays(1024, u"1"));
  const JsonValue* walk = &deepest.root();
  for (int depth = 0; depth < 1024; ++depth) {
    ASSERT_EQ(walk->kind(), JsonKind::Array);
    ASSERT_EQ(walk->elements().size(), 1u);
    walk = &walk->elements()[0];
  }
  EXPECT_EQ(walk->kind(), JsonKind::Number);
  EXPECT_EQ(walk->text(), u"1");

  // The limit is tested when a value is about to be read, so an empty
  // innermost container one level further down is still accepted.
  EXPECT_NO_THROW(parseJsonDocument(arrays(1025, u"")));
  EXPECT_NO_THROW(parseJsonDocument(objects(1024, u"1")));
  EXPECT_NO_THROW(parseJsonDocument(objects(1024, u"{}")));
  EXPECT_NO_THROW(parseJsonDocument(objects(1024, u"[]")));
  EXPECT_NO_THROW(parseJsonDocument(arrays(1023, u"{\"a\":1}")));

  expectFailures({
      {arrays(1025, u"1"), "JSON is nested too deeply at offset 1025"},
      {arrays(1026, u""), "JSON is nested too deeply at offset 1025"},
      // Past the '[' and the whitespace for a first element.
      {repeat(u"[ ", 1025) + u"1", "JSON is nested too deeply at offset 2050"},
      // Just past the ':' for a member value, before the whitespace.
      {repeat(u"[", 1024) + u"{\"a\": 1}",
       "JSON is nested too deeply at offset 1029"},
      {objects(1025, u"1"), "JSON is nested too deeply at offset 5125"},
      {objects(1024, u"{\"b\":[]}"),
       "JSON is nested too deeply at offset 5125"},
      {repeat(u"[", 1024) + u"[[]]",
       "JSON is nested too deeply at offset 1025"},
      // A hostile depth stops at the limit instead of exhausting the stack.
      {repeat(u"[", 1000000), "JSON is nested too deeply at offset 1025"},
      {repeat(u"{\"\":", 200000), "JSON is nested too deeply at offset 4100"},
  });
}

TEST(JsonParserTest, FailedParsesReleaseWhatWasBuilt) {
  // Under the leak checker these show that partial trees are destroyed on
  // the way out, at every level of nesting.
  std::u16string big = u"{\"files\":{";
  for (int i = 0; i < 500; ++i) {
    big += u"\"entry number " +
           std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
           repeat(u"x", i) + u"\":{\"size\":1,\"offset\":\"2\",\"list\":[1]},";
  }
  expectFailures({
      {big, "Expected object key at offset " + std::to_string(big.size())},
      {big + u"\"last\":[{\"a\":[\"long string value, on the heap\",tru",
       "Invalid literal at offset " + std::to_string(big.size() + 50)},
  });
}

}  // namespace
}  // namespace quarrow
