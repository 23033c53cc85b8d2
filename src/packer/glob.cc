#include "packer/glob.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/utf.h"

namespace quarrow::packer {
namespace {

constexpr char kUnterminatedSet[] = "unterminated [";
constexpr char kUnterminatedBraces[] = "unterminated {";
constexpr char kTrailingBackslash[] = "trailing backslash";
constexpr char kPatternTooLong[] = "pattern longer than 65536 bytes";

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The characters of `bytes`. The escaping decoder turns a byte that starts
// no well-formed sequence into the lone surrogate U+DC00 + byte, which no
// well-formed sequence can give, so such a byte equals only itself.
std::vector<char32_t> characters(std::string_view bytes) {
  std::u16string units = decodeUtf8Escaped(bytes);
  std::vector<char32_t> out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t unit = units[i];
    if (isHighSurrogate(unit) && i + 1 < units.size() &&
        isLowSurrogate(units[i + 1])) {
      out.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                    (static_cast<char32_t>(units[i + 1]) - 0xDC00));
      ++i;
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

}  // namespace

// Compiles a pattern in one pass into a Thompson automaton: each construct
// appends its states and leaves the exits that the next construct's first
// state fills in. Braces are alternatives inside the automaton, so nesting
// never multiplies the pattern out, and an explicit stack keeps deep nesting
// off the call stack.
class Glob::Builder {
 public:
  Builder(Glob& glob, std::vector<char32_t> pattern)
      : glob_(glob), pattern_(std::move(pattern)) {}

  void build() {
    // State 0 is the start; it only leads on.
    std::int32_t start = add(StateKind::Split);
    exits_ = {exitOf(start)};
    bool afterSlash = false;  // the last character read was a bare '/'
    while (at_ < pattern_.size()) {
      char32_t c = pattern_[at_];
      bool slash = false;
      if (c == U'\\') {
        if (at_ + 1 == pattern_.size()) {
          throw std::invalid_argument(kTrailingBackslash);
        }
        addConsuming(StateKind::Character, pattern_[at_ + 1]);
        at_ += 2;
      } else if (c == U'*') {
        slash = star(afterSlash);
      } else if (c == U'?') {
        addConsuming(StateKind::AnyButSlash, 0);
        ++at_;
      } else if (c == U'[') {
        set();
      } else if (c == U'{') {
        openBraces();
      } else if (c == U',' && !braces_.empty()) {
        nextAlternative();
      } else if (c == U'}' && !braces_.empty()) {
        closeBraces();
      } else if (c == U'/' && isRest(at_ + 1, U"**")) {
        // "/**" at the end: nothing more, or '/' and anything.
        std::int32_t choice = add(StateKind::Split);
        fill(choice);
        std::int32_t separator = add(StateKind::Character, U'/');
        glob_.states_[static_cast<std::size_t>(choice)].next = separator;
        std::int32_t loop = anyLoop(StateKind::AnyCharacter);
        glob_.states_[static_cast<std::size_t>(separator)].next = loop;
        exits_ = {alternativeOf(choice), alternativeOf(loop)};
        at_ = pattern_.size();
      } else {
        addConsuming(StateKind::Character, c);
        slash = c == U'/';
        ++at_;
      }
      afterSlash = slash;
    }
    if (!braces_.empty()) {
      throw std::invalid_argument(kUnterminatedBraces);
    }
    fill(add(StateKind::Match));
  }

 private:
  // Where a state's exit is: its index times two, plus one for
  // `alternative`.
  using Exit = std::size_t;
  static Exit exitOf(std::int32_t state) {
    return static_cast<Exit>(state) * 2;
  }
  static Exit alternativeOf(std::int32_t state) { return exitOf(state) + 1; }

  struct Braces {
    std::int32_t lastChoice;  // the Split that leads to the last alternative
    std::vector<Exit> ends;   // the exits of the alternatives before it
  };

  std::int32_t add(StateKind kind, char32_t value = 0) {
    glob_.states_.push_back({kind, value, kNone, kNone});
    return static_cast<std::int32_t>(glob_.states_.size() - 1);
  }

  // Points every open exit at `state`.
  void fill(std::int32_t state) {
    for (Exit exit : exits_) {
      State& from = glob_.states_[exit / 2];
      (exit % 2 == 0 ? from.next : from.alternative) = state;
    }
    exits_.clear();
  }

  void addConsuming(StateKind kind, char32_t value) {
    std::int32_t state = add(kind, value);
    fill(state);
    exits_ = {exitOf(state)};
  }

  // A Split that takes one `kind` character and comes back, or leaves by
  // its alternative.
  std::int32_t anyLoop(StateKind kind) {
    std::int32_t loop = add(StateKind::Split);
    std::int32_t any = add(kind);
    glob_.states_[static_cast<std::size_t>(loop)].next = any;
    glob_.states_[static_cast<std::size_t>(any)].next = loop;
    return loop;
  }

  bool isRest(std::size_t from, std::u32string_view text) const {
    return pattern_.size() - from == text.size() &&
           std::equal(text.begin(), text.end(),
                      pattern_.begin() + static_cast<std::ptrdiff_t>(from));
  }

  // A run of stars. Answers whether it ended with a '/' of its own.
  bool star(bool afterSlash) {
    std::size_t run = 0;
    while (at_ + run < pattern_.size() && pattern_[at_ + run] == U'*') {
      ++run;
    }
    std::size_t after = at_ + run;
    bool wholeComponent = run == 2 && (at_ == 0 || afterSlash) &&
                          (after == pattern_.size() || pattern_[after] == U'/');
    if (wholeComponent && after < pattern_.size()) {
      // "**/": nothing, or anything that ends with a '/'.
      std::int32_t choice = add(StateKind::Split);
      fill(choice);
      std::int32_t loop = anyLoop(StateKind::AnyCharacter);
      glob_.states_[static_cast<std::size_t>(choice)].next = loop;
      std::int32_t separator = add(StateKind::Character, U'/');
      glob_.states_[static_cast<std::size_t>(loop)].alternative = separator;
      exits_ = {alternativeOf(choice), exitOf(separator)};
      at_ = after + 1;
      return true;
    }
    // A whole "**" at the end here is the whole pattern or follows "**/"
    // (a '/' before it would have been read as "/**"): anything at all.
    std::int32_t loop = anyLoop(wholeComponent ? StateKind::AnyCharacter
                                               : StateKind::AnyButSlash);
    fill(loop);
    exits_ = {alternativeOf(loop)};
    at_ = after;
    return false;
  }

  // One character of a set, quoted or not.
  char32_t setCharacter() {
    if (pattern_[at_] == U'\\') {
      if (at_ + 1 == pattern_.size()) {
        throw std::invalid_argument(kTrailingBackslash);
      }
      ++at_;
    }
    return pattern_[at_++];
  }

  void set() {
    CharacterSet parsed{false, {}};
    ++at_;
    if (at_ < pattern_.size() && pattern_[at_] == U'!') {
      parsed.negated = true;
      ++at_;
    }
    bool first = true;
    for (;;) {
      if (at_ == pattern_.size()) {
        throw std::invalid_argument(kUnterminatedSet);
      }
      if (pattern_[at_] == U']' && !first) {
        ++at_;
        break;
      }
      first = false;
      char32_t low = setCharacter();
      char32_t high = low;
      if (at_ + 1 < pattern_.size() && pattern_[at_] == U'-' &&
          pattern_[at_ + 1] != U']') {
        ++at_;
        high = setCharacter();
      }
      parsed.ranges.push_back({low, high});
    }
    glob_.sets_.push_back(std::move(parsed));
    addConsuming(StateKind::Set, static_cast<char32_t>(glob_.sets_.size() - 1));
  }

  void openBraces() {
    std::int32_t choice = add(StateKind::Split);
    fill(choice);
    exits_ = {exitOf(choice)};
    braces_.push_back({choice, {}});
    ++at_;
  }

  void nextAlternative() {
    Braces& open = braces_.back();
    open.ends.insert(open.ends.end(), exits_.begin(), exits_.end());
    std::int32_t choice = add(StateKind::Split);
    glob_.states_[static_cast<std::size_t>(open.lastChoice)].alternative =
        choice;
    open.lastChoice = choice;
    exits_ = {exitOf(choice)};
    ++at_;
  }

  void closeBraces() {
    // One state joins the alternatives, so an exit is filled once however
    // deeply it is nested.
    Braces& open = braces_.back();
    exits_.insert(exits_.end(), open.ends.begin(), open.ends.end());
    braces_.pop_back();
    std::int32_t join = add(StateKind::Split);
    fill(join);
    exits_ = {exitOf(join)};
    ++at_;
  }

  Glob& glob_;
  std::vector<char32_t> pattern_;
  std::size_t at_ = 0;
  std::vector<Exit> exits_;
  std::vector<Braces> braces_;
};

Glob::Glob(std::string_view pattern)
    : pattern_(pattern),
      baseNameOnly_(pattern.find('/') == std::string_view::npos) {
  if (pattern.size() > kMaxPatternSize) {
    throw std::invalid_argument(kPatternTooLong);
  }
  Builder(*this, characters(pattern)).build();
}

bool Glob::takes(const State& state, char32_t character) const {
  switch (state.kind) {
  case StateKind::Character:
    return character == state.value;
  case StateKind::AnyButSlash:
    return character != U'/';
  case StateKind::AnyCharacter:
    return true;
  case StateKind::Set: {
    if (character == U'/') {
      return false;
    }
    const CharacterSet& set = sets_[state.value];
    bool inside = false;
    for (const Range& range : set.ranges) {
      inside = inside || (character >= range.first && character <= range.last);
    }
    return inside != set.negated;
  }
  case StateKind::Split:
  case StateKind::Match:
    return false;
  }
  return false;
}

bool Glob::matches(std::string_view path) const {
  if (baseNameOnly_) {
    std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) {
      path.remove_prefix(slash + 1);
    }
  }
  // The set of states the text read so far can be in, with every Split
  // followed. Each state enters a set once (marked with the step's number),
  // so a step costs at most the number of states.
  std::vector<std::size_t> mark(states_.size(), 0);
  std::size_t step = 0;
  std::vector<std::int32_t> current;
  std::vector<std::int32_t> following;
  std::vector<std::int32_t> pending;
  auto enter = [&](std::int32_t first, std::vector<std::int32_t>& into) {
    pending.push_back(first);
    while (!pending.empty()) {
      std::int32_t index = pending.back();
      pending.pop_back();
      if (index == kNone) {
        continue;
      }
      auto at = static_cast<std::size_t>(index);
      if (mark[at] == step) {
        continue;
      }
      mark[at] = step;
      const State& state = states_[at];
      if (state.kind == StateKind::Split) {
        pending.push_back(state.next);
        pending.push_back(state.alternative);
      } else {
        into.push_back(index);
      }
    }
  };
  ++step;
  enter(0, current);
  for (char32_t character : characters(path)) {
    ++step;
    following.clear();
    for (std::int32_t index : current) {
      const State& state = states_[static_cast<std::size_t>(index)];
      if (takes(state, character)) {
        enter(state.next, following);
      }
    }
    current.swap(following);
    if (current.empty()) {
      return false;
    }
  }
  for (std::int32_t index : current) {
    if (states_[static_cast<std::size_t>(index)].kind == StateKind::Match) {
      return true;
    }
  }
  return false;
}

}  // namespace quarrow::packer
