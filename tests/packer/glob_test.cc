/*
 * Checks the glob matcher case by case: each pattern is compiled once, must report its own text
 * back unchanged, and is matched against one path, with any exception counted as a failure of that
 * case alone. The cases cover literals, stars, question marks, bracket sets, nestable braces,
 * double stars that fill whole components, base-name matching for patterns without a slash, and
 * backslash quoting. They also cover malformed patterns refused with std::invalid_argument and an
 * exact message, and patterns built to blow up a backtracking or expanding matcher. A character is
 * a whole UTF-8 code point, and a byte that starts no well-formed sequence counts as one
 * character.
 */
#include "packer/glob.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expect_throw_msg.h"

namespace quarrow::packer {
namespace {

// Printable ASCII as it is, other bytes as \xNN, long texts cut short.
std::string show(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Stops once more than 80 characters are out and appends "...", so traces for 65536-byte
    // patterns stay short; an escaped byte adds four characters at once, so the cut can land a
    // little past 80.
    if (out.size() > 80) {
      return out + "...";
    }
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escape[8];
      // An escape is four characters plus the terminator, which fits the eight-byte buffer: byte
      // 0x0A prints as \x0A.
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  return out;
}

struct MatchCase {
  std::string pattern;
  std::string path;
  bool matches;
};

// The glob is built inside the try, so a pattern that throws fails only its own case and the loop
// goes on.
void expectMatches(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(show(c.pattern) + " against " + show(c.path));
    try {
      Glob glob(c.pattern);
      EXPECT_EQ(glob.pattern(), c.pattern);
      EXPECT_EQ(glob.matches(c.path), c.matches);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "threw: " << e.what();
    }
  }
}

TEST(GlobTest, LiteralsMatchWholePathsCaseSensitively) {
  expectMatches({
      {"abc", "abc", true},
      {"abc", "ABC", false},
      {"abc", "abcd", false},
      {"abc", "ab", false},
      {"a/b", "a/b", true},
      {"a/b", "a/b/c", false},
      // A pattern with a '/' is anchored at the source.
      {"a/b", "x/a/b", false},
      {"", "", true},
      {"", "a", false},
  });
}

TEST(GlobTest, StarIsAnyRunWithinAComponent) {
  expectMatches({
      {"*", "abc", true},
      {"*", "", true},
      {"a*", "a", true},
      {"a*c", "abbbc", true},
      {"a*c", "abbbd", false},
      {"*c*", "c", true},
      {"a/*/c", "a/b/c", true},
      {"a/*/c", "a/c", false},
      {"a/*/c", "a/b/x/c", false},
      {"a/*", "a/b/c", false},
      {"x/a*b", "x/a/b", false},
      // A run of stars is one star.
      {"x/a***b", "x/a/b", false},
      {"x/a***b", "x/ab", true},
  });
}

// Each '?' takes one code point; \xC0\x80 is an overlong form, not well formed, so it counts as
// two characters and a single '?' cannot match it.
TEST(GlobTest, QuestionMarkIsOneCharacterButSlash) {
  expectMatches({
      {"?", "a", true},
      {"?", "", false},
      {"??", "a", false},
      {"x/a?b", "x/a/b", false},
      {"x/a?b", "x/acb", true},
      // One code point, whatever its length in bytes.
      {"?", "\xC3\xA9", true},
      {"??", "\xC3\xA9", false},
      {"?", "\xE2\x82\xAC", true},
      {"?", "\xF0\x9F\x98\x80", true},
      // A byte that starts no well-formed sequence is one character: a
      // truncated sequence is two here.
      {"?", "\xFF", true},
      {"?", "\xE2\x82", false},
      {"??", "\xE2\x82", true},
      {"?", "\xC0\x80", false},
      {"\xFF", "\xFF", true},
      {"\xFF", "\xFE", false},
      {"a\xE2?", "a\xE2\x82", true},
  });
}

// A set takes exactly one code point compared by value, so a range between two multi-byte
// characters takes a third that lies between them and rejects an ASCII letter.
TEST(GlobTest, SetsTakeOneCharacterByCodePoint) {
  expectMatches({
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[abc]", "", false},
      {"[abc]", "ab", false},
      {"[a-z]", "q", true},
      {"[a-z]", "a", true},
      {"[a-z]", "z", true},
      {"[a-z]", "Q", false},
      {"[a-cx-z]", "y", true},
      {"[a-cx-z]", "d", false},
      // A reversed range holds nothing.
      {"[z-a]", "q", false},
      {"[z-a]", "z", false},
      {"[z-a]", "a", false},
      {"[!a]", "b", true},
      {"[!a]", "a", false},
      {"[!a-c]", "d", true},
      {"[!a-c]", "b", false},
      // The set closes at the first ']' after its first character.
      {"[]a]", "]", true},
      {"[]a]", "a", true},
      {"[]a]", "b", false},
      {"[!]a]", "]", false},
      {"[!]a]", "b", true},
      {"[]]", "]", true},
      {"[a]]", "a]", true},
      // A '-' first or last is itself.
      {"[-a]", "-", true},
      {"[-a]", "b", false},
      {"[a-]", "-", true},
      {"[a-]", "b", false},
      {"[!-]", "-", false},
      {"[!-]", "a", true},
      // Quoted inside a set.
      {"[\\]]", "]", true},
      {"[\\!a]", "!", true},
      {"[a\\-z]", "-", true},
      {"[a\\-z]", "b", false},
      {"[\\a-c]", "b", true},
      // Code points, not bytes.
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},
      {"[\xC3\xA0-\xC3\xBF]", "e", false},
      {"[\xF0\x9F\x98\x80-\xF0\x9F\x98\x82]", "\xF0\x9F\x98\x81", true},
      {"[\xF0\x9F\x98\x80-\xF0\x9F\x98\x82]", "\xF0\x9F\x98\x83", false},
      {"[!a]", "\xC3\xA9", true},
      {"[!a]", "\xFF", true},
      {"[\xFF]", "\xFF", true},
      // Never '/', whatever the set says.
      {"x/a[/]c", "x/a/c", false},
      {"x/a[!b]c", "x/a/c", false},
      {"x/a[+-0]c", "x/a/c", false},
      {"x/a[+-0]c", "x/a.c", true},
      // Special characters are themselves inside a set.
      {"[*?{]", "?", true},
      {"[*?{]", "x", false},
  });
}

// Braces are matched as alternatives, each group choosing once: x{,y}z takes xz and xyz but not
// xyyz.
TEST(GlobTest, BracesAreNestableAlternatives) {
  expectMatches({
      {"{a,b}", "a", true},
      {"{a,b}", "b", true},
      {"{a,b}", "c", false},
      {"{a,b}", "ab", false},
      {"{a,b}*.js", "b2.js", true},
      {"x{,y}z", "xz", true},
      {"x{,y}z", "xyz", true},
      {"x{,y}z", "xyyz", false},
      {"x{y,}", "x", true},
      {"{}", "", true},
      {"a{}b", "ab", true},
      {"{a,{b,c}d}", "a", true},
      {"{a,{b,c}d}", "cd", true},
      {"{a,{b,c}d}", "c", false},
      {"{a,{b,{c,}}e}", "be", true},
      {"{a,{b,{c,}}e}", "e", true},
      {"{a,{b,{c,}}e}", "ce", true},
      // Alternatives may hold '/', which makes the pattern a path pattern.
      {"{a/b,c}", "a/b", true},
      {"{a/b,c}", "c", true},
      {"{a/b,c}", "x/c", false},
      {"src/{lib,bin}/*.c", "src/bin/x.c", true},
      {"src/{lib,bin}/*.c", "src/doc/x.c", false},
      // Outside braces, ',' and '}' are ordinary.
      {"a,b", "a,b", true},
      {"a}b", "a}b", true},
      {"{a,b}}", "a}", true},
      // A set inside braces holds its ',' and '}'.
      {"{[,]}", ",", true},
      {"{[}],x}", "}", true},
      {"{[}],x}", "x", true},
  });
}

TEST(GlobTest, DoubleStarComponentsSpanWholeComponents) {
  expectMatches({
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"a/**/b", "ab", false},
      {"a/**/b", "a/x/y/c", false},
      {"**/x", "x", true},
      {"**/x", "p/q/x", true},
      {"**/x", "p/qx", false},
      {"**/x", "x/p", false},
      {"**/*.js", "a/.b.js", true},
      // "a/**" is a and everything below it.
      {"a/**", "a", true},
      {"a/**", "a/b", true},
      {"a/**", "a/b/c", true},
      {"a/**", "ab", false},
      {"a/**", "b/a", false},
      {"**", "a/b/c", true},
      {"**", "", true},
      {"**/**", "a", true},
      {"**/**", "a/b", true},
      {"a/**/**/b", "a/b", true},
      {"a/**/**/b", "a/x/y/z/b", true},
      {"a/**/**", "a/b/c", true},
      // Not a whole component: a '*'.
      {"p/x**y", "p/xa/y", false},
      {"p/x**y", "p/xay", true},
      {"p/**y", "p/a/y", false},
      {"p/**y", "p/ay", true},
      {"p/y**", "p/y/a", false},
      {"p/***/q", "p/a/q", true},
      {"p/***/q", "p/a/b/q", false},
      {"p/***/q", "p/q", false},
      {"{**,z}/q", "a/b/q", false},
      {"{**,z}/q", "a/q", true},
      {"p/\\**/q", "p/*a/q", true},
      {"p/\\**/q", "p/a/b/q", false},
      {"p\\/**/q", "p/a/b/q", false},
      // In braces, "**" between slashes is still a whole component.
      {"{a/**/b,c}", "a/x/y/b", true},
      {"{a/**/b,c}", "a/b", true},
  });
}

// Without a '/', the pattern is tried against the last component alone, so *.node takes
// x/y/z.node, but node_modules does not take node_modules/a.
TEST(GlobTest, PatternsWithoutSlashMatchTheBaseName) {
  expectMatches({
      {"*.node", "z.node", true},
      {"*.node", "x/y/z.node", true},
      {"*.node", "x/y.node/z", false},
      {"node_modules", "a/b/node_modules", true},
      {"node_modules", "node_modules/a", false},
      {"b", "a/b/c", false},
      {"{b,c}", "a/c", true},
      {"[!a]", "a/b", true},
      {"**", "a/b", true},
  });
}

// Wildcards and sets match a leading dot like any other character.
TEST(GlobTest, LeadingDotIsOrdinary) {
  expectMatches({
      {"*", ".hidden", true},
      {"*", "a/.hidden", true},
      {"?hidden", ".hidden", true},
      {"[.]git", ".git", true},
      {"a/*/b", "a/.x/b", true},
  });
}

// After a backslash a character is literal, even a multi-byte one; inside braces a quoted ',' or
// '}' neither splits nor closes the group.
TEST(GlobTest, BackslashQuotesTheNextCharacter) {
  expectMatches({
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\?", "?", true},
      {"\\?", "a", false},
      {"\\[a]", "[a]", true},
      {"\\[a]", "a", false},
      {"\\{a,b}", "{a,b}", true},
      {"\\{a,b}", "a", false},
      {"{a\\,b,c}", "a,b", true},
      {"{a\\,b,c}", "b", false},
      {"{a\\}b,c}", "a}b", true},
      {"\\\\", "\\", true},
      {"\\a", "a", true},
      {"\\\xC3\xA9", "\xC3\xA9", true},
  });
}

// [] and [!] stay unterminated because the first ']' after the opening belongs to the set; {[}]
// fails as an unclosed brace because the set [}] swallows the '}'.
TEST(GlobTest, MalformedPatternsAreRefused) {
  struct Case {
    std::string pattern;
    std::string message;
  } cases[] = {
      {"[", "unterminated ["},
      {"[]", "unterminated ["},
      {"[!]", "unterminated ["},
      {"[!", "unterminated ["},
      {"a[bc", "unterminated ["},
      {"[a-", "unterminated ["},
      {"{[}", "unterminated ["},
      {"{", "unterminated {"},
      {"{a,b", "unterminated {"},
      {"{a,{b}", "unterminated {"},
      {"{[}]", "unterminated {"},
      {"{a\\}", "unterminated {"},
      {"x/{a/**", "unterminated {"},
      {"\\", "trailing backslash"},
      {"a\\", "trailing backslash"},
      {"[a\\", "trailing backslash"},
      {"[a-\\", "trailing backslash"},
      {"{a\\", "trailing backslash"},
      {std::string(Glob::kMaxPatternSize + 1, 'a'),
       "pattern longer than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.pattern));
    // The message must match exactly; a pattern one byte over Glob::kMaxPatternSize is refused,
    // and the message gives that limit as 65536.
    EXPECT_THROW_MSG(Glob{c.pattern}, std::invalid_argument, c.message);
  }
  // The limit itself is accepted.
  std::string longest(Glob::kMaxPatternSize, 'a');
  // A pattern exactly at the limit compiles and matches itself.
  EXPECT_TRUE(Glob(longest).matches(longest));
}

std::string repeat(const std::string& piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += piece;
  }
  return out;
}

// Patterns that make a backtracking matcher take exponential time, or a
// textual brace expansion exponential space. These only have to finish.
TEST(GlobTest, HardPatternsAnswerWithoutBacktracking) {
  // Inputs sized so that backtracking or expansion could not finish in practice: a 4000-byte name,
  // 100 wildcards, 15000 nested braces and 5000 alternatives.
  const std::string longName(4000, 'a');
  std::string manyAlternatives = "{";
  // Builds {n0,n1,...,n4999,last}, so n4999 is one of the alternatives and n5000 is not.
  for (int i = 0; i < 5000; ++i) {
    manyAlternatives += "n" + std::to_string(i) + ",";
  }
  manyAlternatives += "last}";
  // Twenty {a,aa} groups take 20 to 40 a's, so 30 a's followed by c match and 41 do not.
  expectMatches({
      {std::string(100, '*'), longName, true},
      {std::string(100, '*') + "b", longName, false},
      {repeat("*a", 100), longName, true},
      {repeat("*a", 100) + "b", longName, false},
      {repeat("a*", 100) + "b", longName + "/b", false},
      {repeat("**/", 100) + "b", repeat("a/", 2000) + "b", true},
      {repeat("**/", 100) + "c", repeat("a/", 2000) + "b", false},
      {repeat("{a,", 20) + "a" + repeat(",aa}", 20) + "*b", longName, false},
      // 2^20 alternatives if written out.
      {repeat("{a,aa}", 20) + "c", repeat("a", 30) + "c", true},
      {repeat("{a,aa}", 20) + "c", repeat("a", 41) + "c", false},
      {repeat("{", 15000) + "a" + repeat(",b}", 15000), "b", true},
      {manyAlternatives, "n4999", true},
      {manyAlternatives, "n5000", false},
  });
}

}  // namespace
}  // namespace quarrow::packer
