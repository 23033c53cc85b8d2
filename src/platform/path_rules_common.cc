#include "platform/path_rules_common.h"

namespace quarrow::path {

bool equalWithSeparatorRuns(std::u16string_view a, std::u16string_view b,
                            bool (*isSeparator)(char16_t)) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isSeparator(a[i]) && isSeparator(b[j])) {
      while (i < a.size() && isSeparator(a[i])) {
        ++i;
      }
      while (j < b.size() && isSeparator(b[j])) {
        ++j;
      }
      continue;
    }
    if (a[i] != b[j]) {
      return false;
    }
    ++i;
    ++j;
  }
  return i == a.size() && j == b.size();
}

}  // namespace quarrow::path
