#include "text/utf.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarrow {
namespace {

std::string hex(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X ",
                  static_cast<unsigned char>(c));
    text += buffer;
  }
  return text;
}

std::string hex(std::u16string_view units) {
  std::string text;
  for (char16_t unit : units) {
    char buffer[6];
    std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(unit));
    text += buffer;
  }
  return text;
}

// The shortest UTF-8 form of a code point, by the plain bit layout.
std::string referenceUtf8(char32_t codePoint) {
  auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (codePoint < 0x80) {
    return {byte(codePoint)};
  }
  if (codePoint < 0x800) {
    return {byte(0xC0 | (codePoint >> 6)), byte(0x80 | (codePoint & 0x3F))};
  }
  if (codePoint < 0x10000) {
    return {byte(0xE0 | (codePoint >> 12)),
            byte(0x80 | ((codePoint >> 6) & 0x3F)),
            byte(0x80 | (codePoint & 0x3F))};
  }
  return {
      byte(0xF0 | (codePoint >> 18)), byte(0x80 | ((codePoint >> 12) & 0x3F)),
      byte(0x80 | ((codePoint >> 6) & 0x3F)), byte(0x80 | (codePoint & 0x3F))};
}

void appendUtf16(std::u16string& text, char32_t codePoint) {
  if (codePoint < 0x10000) {
    text.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  codePoint -= 0x10000;
  text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// Well-formed UTF-8 stated another way: the bytes split into sequences
// (their length told by the lead byte's high bits), each of which is the
// shortest form of a code point that is neither a surrogate nor above
// U+10FFFF. Gives the UTF-16 text, or nothing.
std::optional<std::u16string> referenceDecode(std::string_view bytes) {
  std::u16string text;
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead < 0x80             ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    if (length == 0 || bytes.size() - i < length) {
      return std::nullopt;
    }
    char32_t codePoint =
        length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) {
        return std::nullopt;
      }
      codePoint = (codePoint << 6) | static_cast<char32_t>(next & 0x3F);
    }
    bool scalar =
        codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
    if (!scalar || referenceUtf8(codePoint) != bytes.substr(i, length)) {
      return std::nullopt;
    }
    appendUtf16(text, codePoint);
    i += length;
  }
  return text;
}

TEST(Utf8StrictTest, DecodesWellFormedText) {
  const struct {
    std::string_view bytes;
    std::u16string_view text;
  } cases[] = {
      {"", u""},
      {"{\"files\":{}}", u"{\"files\":{}}"},
      {std::string_view("\0", 1), std::u16string_view(u"\0", 1)},
      {"\x7F", u"\x7F"},
      {"\xC2\x80", u"\u0080"},
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xED\x9F\xBF", u"\uD7FF"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xEF\xBF\xBE", u"\uFFFE"},
      {"\xEF\xB7\x90", u"\uFDD0"},
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      // A leading byte-order mark is kept as a character.
      {"\xEF\xBB\xBF{}", u"\uFEFF{}"},
      {"a\xC3\xA9z\xE2\x82\xAC\xF0\x9F\x98\x80!", u"a\u00E9z\u20AC\U0001F600!"},
  };
  for (const auto& c : cases) {
    std::optional<std::u16string> text = decodeUtf8Strict(c.bytes);
    ASSERT_TRUE(text.has_value()) << hex(c.bytes);
    EXPECT_EQ(*text, c.text) << hex(c.bytes);
    EXPECT_EQ(encodeUtf8Strict(c.text), std::string(c.bytes)) << hex(c.bytes);
  }
}

TEST(Utf8StrictTest, RefusesIllFormedText) {
  const std::string_view cases[] = {
      // Stray continuation bytes.
      "\x80",
      "a\x80z",
      "\xBF",
      "\xC3\xA9\xA9",
      // Bytes that never appear.
      "\xC0\x80",
      "\xC1\xBF",
      "\xF5\x80\x80\x80",
      "\xF8\x88\x80\x80\x80",
      "\xFE",
      "\xFF",
      // Overlong forms.
      "\xE0\x80\x80",
      "\xE0\x9F\xBF",
      "\xF0\x80\x80\x80",
      "\xF0\x8F\xBF\xBF",
      // Encoded surrogates, alone or as a pair.
      "\xED\xA0\x80",
      "\xED\xBF\xBF",
      "\xED\xA0\xBD\xED\xB8\x80",
      // Above U+10FFFF.
      "\xF4\x90\x80\x80",
      "\xF7\xBF\xBF\xBF",
      // Truncated at the end, or cut short by another byte.
      "\xC2",
      "a\xE2\x82",
      "\xF0\x9F\x98",
      "\xC2\x41",
      "\xE2\x82\x41",
      "\xE2\x41\xAC",
      "\xF0\x9F\x98\x41",
      "\xF0\x9F\xC3\xA9",
  };
  for (std::string_view bytes : cases) {
    EXPECT_EQ(decodeUtf8Strict(bytes), std::nullopt) << hex(bytes);
  }
}

// Every scalar value in one text: decoding and encoding give each other back.
TEST(Utf8StrictTest, EveryScalarValueRoundTrips) {
  std::string bytes;
  std::u16string text;
  for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
      continue;
    }
    bytes += referenceUtf8(codePoint);
    appendUtf16(text, codePoint);
  }
  std::optional<std::u16string> decoded = decodeUtf8Strict(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(*decoded == text);
  std::optional<std::string> encoded = encodeUtf8Strict(text);
  ASSERT_TRUE(encoded.has_value());
  EXPECT_TRUE(*encoded == bytes);
}

// Short inputs checked against the reference: all of one and two bytes, and
// three and four bytes drawn from the values at the edges of the ranges.
TEST(Utf8StrictTest, AgreesWithReferenceOnShortInputs) {
  std::vector<std::string> inputs;
  for (int first = 0; first < 256; ++first) {
    inputs.push_back({static_cast<char>(first)});
    for (int second = 0; second < 256; ++second) {
      inputs.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
  }
  const unsigned char edges[] = {
      0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
      0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  for (unsigned char a : edges) {
    for (unsigned char b : edges) {
      for (unsigned char c : edges) {
        std::string three = {static_cast<char>(a), static_cast<char>(b),
                             static_cast<char>(c)};
        inputs.push_back(three);
        for (unsigned char d : edges) {
          inputs.push_back(three + static_cast<char>(d));
        }
      }
    }
  }
  for (const std::string& bytes : inputs) {
    std::optional<std::u16string> expected = referenceDecode(bytes);
    std::optional<std::u16string> strict = decodeUtf8Strict(bytes);
    ASSERT_EQ(strict, expected) << hex(bytes);
    // The escaping decoder agrees on well-formed text and keeps every byte.
    std::u16string escaped = decodeUtf8Escaped(bytes);
    if (expected) {
      ASSERT_EQ(escaped, *expected) << hex(bytes);
    }
    ASSERT_EQ(encodeUtf8Escaped(escaped), bytes) << hex(bytes);
  }
}

// The ASCII fast path hands over at every alignment: one sequence, good or
// bad, at each position of a long ASCII text.
TEST(Utf8StrictTest, NonAsciiAtEveryPosition) {
  const std::string_view goodSequences[] = {"\xC3\xA9", "\xE2\x82\xAC",
                                            "\xF0\x9F\x98\x80"};
  const std::string_view badSequences[] = {"\x80", "\xC0\x80", "\xED\xA0\x80",
                                           "\xF4\x90\x80\x80", "\xFF"};
  const std::string ascii = "0123456789abcdefghijklmnopqrstuvwxyzABCDEF";
  for (std::size_t position = 0; position <= ascii.size(); ++position) {
    for (std::string_view sequence : goodSequences) {
      std::string bytes = ascii;
      bytes.insert(position, sequence);
      EXPECT_EQ(decodeUtf8Strict(bytes), referenceDecode(bytes)) << hex(bytes);
    }
    for (std::string_view sequence : badSequences) {
      std::string bytes = ascii;
      bytes.insert(position, sequence);
      EXPECT_EQ(decodeUtf8Strict(bytes), std::nullopt) << hex(bytes);
    }
    // Truncated at the very end.
    std::string truncated = ascii.substr(0, position) + "\xE2\x82";
    EXPECT_EQ(decodeUtf8Strict(truncated), std::nullopt) << hex(truncated);
  }
}

TEST(Utf8StrictTest, EncodeRefusesUnpairedSurrogates) {
  const std::u16string_view cases[] = {
      u"\xD800",       u"a\xDBFF",          u"\xDC00",
      u"\xDFFFz",      u"\xDC00\xD800",     u"\xD800\xD800\xDC00",
      u"\xD800\x0041", u"\U0001F600\xDC00",
  };
  for (std::u16string_view text : cases) {
    EXPECT_EQ(encodeUtf8Strict(text), std::nullopt) << hex(text);
  }
}

struct EscapedCase {
  std::string_view bytes;
  std::u16string_view text;
};

TEST(Utf8EscapedTest, EscapesEachByteOutsideAWellFormedSequence) {
  const EscapedCase cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\x80", u"\xDC80"},
      {"\xFF", u"\xDCFF"},
      {"a\x80z", u"a\xDC80z"},
      {"\xC0\x80", u"\xDCC0\xDC80"},
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
      {"\xE0\x80\x80", u"\xDCE0\xDC80\xDC80"},
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      // A truncated sequence escapes byte by byte; what follows decodes.
      {"\xE2\x82", u"\xDCE2\xDC82"},
      {"\xE2\x82z", u"\xDCE2\xDC82z"},
      {"\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},
      {"\xE2\xC3\xA9", u"\xDCE2\u00E9"},
      // The escape form of a byte, written as UTF-8, is itself escaped.
      {"\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
      // ASCII before and after: the run of ASCII ends at the first other unit.
      {"dir/\xFF", u"dir/\xDCFF"},
      {"a/b\xC3\xA9/c", u"a/b\u00E9/c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeUtf8Escaped(c.bytes), c.text) << hex(c.bytes);
    EXPECT_EQ(encodeUtf8Escaped(c.text), c.bytes) << hex(c.bytes);
  }
}

// ASCII goes several units at once: every other unit is found at every
// position, and a buffer used again holds only the new text.
TEST(Utf8EscapedTest, NonAsciiAtEveryPosition) {
  const EscapedCase others[] = {
      {"\xC2\x80", u"\u0080"},
      {"\xC3\xBF", u"\u00FF"},
      {"\xC4\x80", u"\u0100"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xFF", u"\xDCFF"},
      {"\xED\xA0\x80", u"\xD800"},
      {"\x7F", u"\u007F"},
  };
  const std::string ascii = "0123456789abcdefghijklmnopqrstuvwxyzABCDEF";
  std::string reused(100, 'r');
  for (std::size_t size = 0; size <= ascii.size(); ++size) {
    for (std::size_t position = 0; position <= size; ++position) {
      for (const EscapedCase& other : others) {
        std::string bytes = ascii.substr(0, size);
        bytes.insert(position, other.bytes);
        std::u16string text(ascii.begin(),
                            ascii.begin() + static_cast<std::ptrdiff_t>(size));
        text.insert(position, other.text);
        EXPECT_EQ(encodeUtf8Escaped(text), bytes) << hex(bytes);
        encodeUtf8EscapedTo(reused, text);
        EXPECT_EQ(reused, bytes) << hex(bytes);
      }
    }
  }
}

TEST(Utf8EscapedTest, EncodesLoneSurrogates) {
  const EscapedCase cases[] = {
      // Only U+DC80..U+DCFF stand for single bytes.
      {"\x80", u"\xDC80"},
      {"\xFF", u"\xDCFF"},
      {"\xED\xB1\xBF", u"\xDC7F"},
      {"\xED\xB0\x80", u"\xDC00"},
      {"\xED\xB4\x80", u"\xDD00"},
      {"\xED\xBF\xBF", u"\xDFFF"},
      {"\xED\xA0\x80", u"\xD800"},
      {"\xED\xAF\xBFz", u"\xDBFFz"},
      {"\x80\xED\xA0\x80", u"\xDC80\xD800"},
      // A high surrogate followed by a low one is a pair, never an escape.
      {"\xF0\x90\x82\x80", u"\xD800\xDC80"},
      {"\xF0\x9F\x98\x80\xFF", u"\U0001F600\xDCFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encodeUtf8Escaped(c.text), c.bytes) << hex(c.text);
  }
}

TEST(Utf8GeneralizedTest, EveryLoneSurrogateKeepsItsThreeByteForm) {
  const EscapedCase cases[] = {
      {"", u""},
      {"a\xC3\xA9", u"a\u00E9"},
      {"\xED\xA0\x80", u"\xD800"},
      {"\xED\xB2\x80", u"\xDC80"},
      {"\xED\xBF\xBFz", u"\xDFFFz"},
      // Low before high is two lone surrogates; high before low is a pair.
      {"\xED\xB0\x80\xED\xA0\x80", u"\xDC00\xD800"},
      {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encodeUtf8Generalized(c.text), c.bytes) << hex(c.text);
    EXPECT_EQ(decodeUtf8Generalized(c.bytes), c.text) << hex(c.bytes);
  }
  // Other ill-formed bytes are no surrogate.
  EXPECT_EQ(decodeUtf8Generalized("\x80\xC0\xAF\xED\x9F"),
            u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(Utf8ShownTest, ControlsAndLoneSurrogatesBecomeEscapes) {
  const EscapedCase cases[] = {
      {"plain \xC3\xA9 \xF0\x9F\x98\x80", u"plain \u00E9 \U0001F600"},
      {"a\\u000ab", u"a\nb"},
      {"\\u0000\\u001f\\u007f\\u009f\xC2\xA0",
       std::u16string_view(u"\u0000\u001F\u007F\u009F\u00A0", 5)},
      {"\\ud800x\\udc80", u"\xD800x\xDC80"},
      {"back\\slash", u"back\\slash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encodeUtf8Shown(c.text), c.bytes) << hex(c.text);
  }
}

TEST(ShownTest, BytesShowAsTheNamesTheyLandAs) {
  struct Case {
    std::string bytes;
    std::string text;
    std::string json;
  } cases[] = {
      {"plain \xC3\xA9 \xF0\x9F\x98\x80", "plain \xC3\xA9 \xF0\x9F\x98\x80",
       "plain \xC3\xA9 \xF0\x9F\x98\x80"},
      {"\x1B]0;title\x07", "\\u001b]0;title\\u0007", "\\u001b]0;title\\u0007"},
      {"\xC2\x9B", "\\u009b", "\\u009b"},
      // A surrogate's three-byte form shows as that surrogate, even beside
      // the other half of a pair.
      {"\xED\xA0\x80", "\\ud800", "\\ud800"},
      {"\xED\xA0\x80\xED\xB0\x80", "\\ud800\\udc00", "\\ud800\\udc00"},
      // Bytes that start no sequence show as decodeUtf8Escaped takes them.
      {"\xFF\x80", "\\udcff\\udc80", "\\udcff\\udc80"},
      {"\xED\x9F", "\\udced\\udc9f", "\\udced\\udc9f"},
      {"\xE2\x82", "\\udce2\\udc82", "\\udce2\\udc82"},
      {"a \"b\" c\\d", "a \"b\" c\\d", "a \\\"b\\\" c\\\\d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(showBytes(c.bytes, ShownForm::Text), c.text);
    EXPECT_EQ(showBytes(c.bytes, ShownForm::JsonString), c.json);
    EXPECT_TRUE(decodeUtf8Strict(showBytes(c.bytes, ShownForm::Text)));
  }
  // Text shows alike, but a pair in UTF-16 is one character.
  EXPECT_EQ(showUtf16(u"\xD83D\xDE00 \x1B\"\\", ShownForm::JsonString),
            "\xF0\x9F\x98\x80 \\u001b\\\"\\\\");
}

}  // namespace
}  // namespace quarrow
