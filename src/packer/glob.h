#ifndef QUARROW_PACKER_GLOB_H_
#define QUARROW_PACKER_GLOB_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::packer {

// A pattern for the packer's path options, matched against a path below the
// source ('/' separators, no leading '/'), case-sensitively, one character
// (code point) at a time. A byte that starts no well-formed UTF-8 sequence,
// in the pattern or the path, is one character of its own, equal only to
// the same byte.
//
//   *        any run of characters but '/', the empty run included
//   ?        one character but '/'
//   [abc]    one character of the set; [a-z] a range by code point (a
//            reversed range holds nothing); [!a] one character not in the
//            set. The set closes at the first ']' after its first
//            character, so []a] holds ']' and 'a'; a '-' first or last is
//            itself; no set ever matches '/'.
//   {a,b}    either alternative; they nest, may be empty and may hold '/'
//   **       as a whole component (right after the start or a '/', right
//            before a '/' or the end), zero or more whole components:
//            "a/**/b" matches "a/b" and "a/x/y/b", "**/x" matches "x" and
//            "p/q/x", "a/**" matches "a" and everything below it. Anywhere
//            else (inside braces included: "{**,x}") it is '*'.
//   \c       the character c itself, inside a set too
//
// A pattern with no '/' byte in it is matched against the last component of
// the path, so "*.node" matches "x/y/z.node". A leading '.' is an ordinary
// character. Matching runs in time linear in the path for a given pattern.
class Glob {
 public:
  static constexpr std::size_t kMaxPatternSize = 65536;

  // Throws std::invalid_argument, whose what() says what is wrong
  // ("unterminated [", "unterminated {", "trailing backslash", "pattern
  // longer than 65536 bytes"), when `pattern` is malformed.
  explicit Glob(std::string_view pattern);

  // Whether `path` matches.
  bool matches(std::string_view path) const;

  const std::string& pattern() const { return pattern_; }

 private:
  enum class StateKind : std::uint8_t {
    Character,     // consumes `value`
    AnyButSlash,   // consumes one character but '/'
    AnyCharacter,  // consumes any one character, '/' included
    Set,           // consumes one character but '/' that sets_[value] takes
    Split,         // no character: goes on to `next` and `alternative`
    Match,
  };
  static constexpr std::int32_t kNone = -1;
  struct State {
    StateKind kind;
    char32_t value;
    std::int32_t next;
    std::int32_t alternative;
  };
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct CharacterSet {
    bool negated;
    std::vector<Range> ranges;
  };

  class Builder;

  bool takes(const State& state, char32_t character) const;

  std::string pattern_;
  bool baseNameOnly_;
  std::vector<State> states_;
  std::vector<CharacterSet> sets_;
};

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_GLOB_H_
