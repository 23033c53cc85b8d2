// The packer's glob matcher on any pattern and path (the input split at its
// first NUL byte). A malformed pattern may only be refused, with one of the
// matcher's messages; a well-formed one must answer. On short inputs a plain
// backtracking matcher over the pattern's text, which shares no code with
// the automaton, must agree on which patterns are malformed, with which
// message, and on the answer for every prefix of the path. A pattern that
// quotes every special character of a path must match that path.

#include "packer/glob.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "check.h"
#include "utf8_reference.h"

namespace {

using quarrow::fuzz::require;
using quarrow::packer::Glob;

constexpr std::size_t kReferencePatternSize = 24;
constexpr std::size_t kReferencePathSize = 32;

// Characters as the matcher counts them: each well-formed sequence one code
// point, each other byte a character of its own (U+DC00 + byte, a value no
// sequence gives).
std::vector<char32_t> characters(std::string_view bytes) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t length = 1;
    std::optional<std::u16string> units;
    for (; length <= 4 && i + length <= bytes.size(); ++length) {
      units = quarrow::fuzz::referenceDecodeUtf8(bytes.substr(i, length));
      if (units) {
        break;
      }
    }
    if (units) {
      char32_t point = (*units)[0];
      if (units->size() == 2) {
        point = 0x10000 + ((point - 0xD800) << 10) + ((*units)[1] - 0xDC00);
      }
      out.push_back(point);
      i += length;
    } else {
      out.push_back(0xDC00 + static_cast<unsigned char>(bytes[i]));
      ++i;
    }
  }
  return out;
}

// The rules of glob.h, read straight off the pattern's text with
// backtracking, memoized only so that short inputs stay quick.
class Reference {
 public:
  Reference(std::string_view pattern, std::string_view path)
      : p_(characters(pattern)) {
    if (pattern.find('/') == std::string_view::npos) {
      std::size_t slash = path.rfind('/');
      if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
      }
    }
    s_ = characters(path);
  }

  // The message for a malformed pattern, or nothing.
  std::optional<std::string> error() const {
    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < p_.size()) {
      char32_t c = p_[i];
      if (c == U'\\') {
        if (i + 1 == p_.size()) {
          return "trailing backslash";
        }
        i += 2;
      } else if (c == U'[') {
        std::string problem;
        i = setEnd(i, problem);
        if (!problem.empty()) {
          return problem;
        }
      } else if (c == U'{') {
        ++depth;
        ++i;
      } else if (c == U'}' && depth > 0) {
        --depth;
        ++i;
      } else {
        ++i;
      }
    }
    if (depth > 0) {
      return "unterminated {";
    }
    return std::nullopt;
  }

  bool matches() { return match(0, 0, {}); }

 private:
  // Just past the ']' that closes the set opening at `at`, or a problem.
  std::size_t setEnd(std::size_t at, std::string& problem) const {
    std::size_t j = at + 1;
    if (j < p_.size() && p_[j] == U'!') {
      ++j;
    }
    bool first = true;
    for (;;) {
      if (j == p_.size()) {
        problem = "unterminated [";
        return j;
      }
      if (p_[j] == U']' && !first) {
        return j + 1;
      }
      if (p_[j] == U'\\') {
        if (j + 1 == p_.size()) {
          problem = "trailing backslash";
          return j;
        }
        ++j;
      }
      ++j;
      first = false;
    }
  }

  bool setTakes(std::size_t at, std::size_t end, char32_t c) const {
    if (c == U'/') {
      return false;
    }
    std::size_t j = at + 1;
    bool negated = p_[j] == U'!';
    if (negated) {
      ++j;
    }
    // The members between the brackets, each with whether it was quoted.
    std::vector<std::pair<char32_t, bool>> items;
    for (; j < end - 1; ++j) {
      bool quoted = p_[j] == U'\\';
      if (quoted) {
        ++j;
      }
      items.emplace_back(p_[j], quoted);
    }
    bool inside = false;
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (k + 2 < items.size() && items[k + 1].first == U'-' &&
          !items[k + 1].second) {
        inside = inside || (c >= items[k].first && c <= items[k + 2].first);
        k += 2;
      } else {
        inside = inside || c == items[k].first;
      }
    }
    return inside != negated;
  }

  bool quotedAt(std::size_t at) const {
    std::size_t backslashes = 0;
    while (at > backslashes && p_[at - backslashes - 1] == U'\\') {
      ++backslashes;
    }
    return backslashes % 2 == 1;
  }

  using Key = std::tuple<std::size_t, std::size_t, std::vector<std::size_t>>;

  bool match(std::size_t pi, std::size_t si,
             const std::vector<std::size_t>& resume) {
    Key key{pi, si, resume};
    auto known = memo_.find(key);
    if (known != memo_.end()) {
      return known->second;
    }
    bool result = step(pi, si, resume);
    memo_[key] = result;
    return result;
  }

  bool step(std::size_t pi, std::size_t si,
            const std::vector<std::size_t>& resume) {
    std::size_t n = p_.size();
    bool more = si < s_.size();
    if (pi == n) {
      return !more;
    }
    char32_t c = p_[pi];
    if (c == U'\\') {
      return more && s_[si] == p_[pi + 1] && match(pi + 2, si + 1, resume);
    }
    if (c == U'[') {
      std::string problem;
      std::size_t end = setEnd(pi, problem);
      return more && setTakes(pi, end, s_[si]) && match(end, si + 1, resume);
    }
    if (c == U'{') {
      return braces(pi, si, resume);
    }
    if ((c == U',' || c == U'}') && !resume.empty()) {
      std::vector<std::size_t> outer = resume;
      outer.pop_back();
      return match(resume.back(), si, outer);
    }
    if (c == U'?') {
      return more && s_[si] != U'/' && match(pi + 1, si + 1, resume);
    }
    if (c == U'*') {
      std::size_t run = 0;
      while (pi + run < n && p_[pi + run] == U'*') {
        ++run;
      }
      bool whole = run == 2 &&
                   (pi == 0 || (p_[pi - 1] == U'/' && !quotedAt(pi - 1))) &&
                   (pi + 2 == n || p_[pi + 2] == U'/');
      if (whole && pi + 2 < n) {
        if (match(pi + 3, si, resume)) {
          return true;
        }
        for (std::size_t k = si; k < s_.size(); ++k) {
          if (s_[k] == U'/' && match(pi + 3, k + 1, resume)) {
            return true;
          }
        }
        return false;
      }
      if (whole) {
        return true;
      }
      for (std::size_t k = si;; ++k) {
        if (match(pi + run, k, resume)) {
          return true;
        }
        if (k == s_.size() || s_[k] == U'/') {
          return false;
        }
      }
    }
    if (c == U'/' && pi + 3 == n && p_[pi + 1] == U'*' && p_[pi + 2] == U'*') {
      return !more || s_[si] == U'/';
    }
    return more && s_[si] == c && match(pi + 1, si + 1, resume);
  }

  bool braces(std::size_t pi, std::size_t si,
              const std::vector<std::size_t>& resume) {
    std::vector<std::size_t> starts = {pi + 1};
    std::size_t depth = 0;
    std::size_t j = pi + 1;
    for (;;) {
      char32_t c = p_[j];
      if (c == U'\\') {
        j += 2;
      } else if (c == U'[') {
        std::string problem;
        j = setEnd(j, problem);
      } else if (c == U'{') {
        ++depth;
        ++j;
      } else if (c == U'}' && depth == 0) {
        break;
      } else if (c == U'}') {
        --depth;
        ++j;
      } else if (c == U',' && depth == 0) {
        starts.push_back(++j);
      } else {
        ++j;
      }
    }
    std::vector<std::size_t> inner = resume;
    inner.push_back(j + 1);
    for (std::size_t start : starts) {
      if (match(start, si, inner)) {
        return true;
      }
    }
    return false;
  }

  std::vector<char32_t> p_;
  std::vector<char32_t> s_;
  std::map<Key, bool> memo_;
};

// `path` with every character that a pattern treats specially quoted.
std::string quoted(std::string_view path) {
  std::string pattern;
  for (char c : path) {
    if (std::string_view("\\*?[]{},").find(c) != std::string_view::npos) {
      pattern.push_back('\\');
    }
    pattern.push_back(c);
  }
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t nul = input.find('\0');
  std::string_view pattern = input.substr(0, nul);
  std::string_view path = nul == std::string_view::npos ? std::string_view()
                                                        : input.substr(nul + 1);
  bool small = pattern.size() <= kReferencePatternSize &&
               path.size() <= kReferencePathSize;

  std::optional<Glob> glob;
  std::string refusal;
  try {
    glob.emplace(pattern);
  } catch (const std::invalid_argument& failure) {
    refusal = failure.what();
    require(refusal == "unterminated [" || refusal == "unterminated {" ||
                refusal == "trailing backslash" ||
                refusal == "pattern longer than 65536 bytes",
            "a refusal has one of the matcher's messages");
  }
  if (small) {
    Reference reference(pattern, path);
    std::optional<std::string> expected = reference.error();
    require(expected.value_or("") == refusal,
            "the same patterns are refused, with the same message");
    // Every prefix of the path, so that one pattern is held against many
    // paths: a set or a brace shows its fault on more of them.
    for (std::size_t length = 0; glob && length <= path.size(); ++length) {
      std::string_view prefix = path.substr(0, length);
      require(glob->matches(prefix) == Reference(pattern, prefix).matches(),
              "the automaton and the backtracking matcher agree");
    }
  } else if (glob) {
    (void)glob->matches(path);
  }
  if (glob) {
    require(glob->pattern() == pattern, "the pattern is kept as given");
  }

  std::string literal = quoted(path);
  if (literal.size() <= Glob::kMaxPatternSize) {
    require(Glob(literal).matches(path),
            "a pattern quoting a path's every special character matches it");
  }
  return 0;
}
