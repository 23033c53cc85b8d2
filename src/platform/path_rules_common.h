#ifndef QUARROW_PLATFORM_PATH_RULES_COMMON_H_
#define QUARROW_PLATFORM_PATH_RULES_COMMON_H_

#include <string_view>

namespace quarrow::path {

// Whether `a` and `b` are equal code unit for code unit, except that any run
// of separators matches any other run.
bool equalWithSeparatorRuns(std::u16string_view a, std::u16string_view b,
                            bool (*isSeparator)(char16_t));

}  // namespace quarrow::path

#endif  // QUARROW_PLATFORM_PATH_RULES_COMMON_H_
