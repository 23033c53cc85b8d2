#ifndef QUARROW_PLATFORM_PATH_RULES_COMMON_H_
#define QUARROW_PLATFORM_PATH_RULES_COMMON_H_

#include <cstddef>
#include <string>
#include <string_view>

// The path rules that POSIX and Windows share. Each takes the length of the
// path's root, which only the platform's own rules can find, and the syntax
// that sets the platform apart.
namespace quarrow::path::common {

struct Syntax {
  // '\' separates as well as '/', and joining writes '\'.
  bool backslashSeparates = false;
  // A bare drive designator "X:" joins without a separator, and a ':' in the
  // last name starts a stream name, which no extension reaches into.
  bool driveDesignators = false;
};

inline constexpr Syntax kPosixSyntax{};
inline constexpr Syntax kWindowsSyntax{.backslashSeparates = true,
                                       .driveDesignators = true};

inline bool isSeparator(char16_t c, Syntax syntax) {
  return c == u'/' || (syntax.backslashSeparates && c == u'\\');
}

// A letter A to Z or a to z, the first character of a drive designator.
inline bool isDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// appendPath, in place: `left` grows by the separator and `right`.
void appendPathTo(std::u16string& left, std::u16string_view right,
                  Syntax syntax);
std::u16string appendPath(std::u16string_view left, std::u16string_view right,
                          Syntax syntax);
std::u16string parentPath(std::u16string_view path, std::size_t root,
                          Syntax syntax);
std::u16string extension(std::u16string_view path, std::size_t root,
                         Syntax syntax);
std::u16string removeExtension(std::u16string_view path, std::size_t root,
                               Syntax syntax);

// Whether `a` and `b` are equal code unit for code unit, except that any run
// of separators matches any other run.
bool equalWithSeparatorRuns(std::u16string_view a, std::u16string_view b,
                            Syntax syntax);

}  // namespace quarrow::path::common

#endif  // QUARROW_PLATFORM_PATH_RULES_COMMON_H_
