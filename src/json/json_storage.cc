/*
 * Builds JsonText values: the constructor makes an owned heap copy and marks it with the top bit
 * of the size word, while borrow only records a pointer into units the caller keeps alive.
 */
#include "json/json_storage.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace quarrow {

JsonText::JsonText(std::u16string_view units) {
  // A size above kMaxSize would reach the top bit that marks ownership, so it is refused with
  // bad_alloc.
  if (units.size() > kMaxSize) {
    throw std::bad_alloc();
  }
  if (!units.empty()) {
    char16_t* copy = new char16_t[units.size()];
    std::copy(units.begin(), units.end(), copy);
    data_.set(copy);
    sizeAndOwned_ = static_cast<std::uint32_t>(units.size()) | kOwned;
  }
}

JsonText JsonText::borrow(std::u16string_view units) {
  if (units.size() > kMaxSize) {
    throw std::bad_alloc();
  }
  JsonText text;
  text.data_.set(units.data());
  text.sizeAndOwned_ = static_cast<std::uint32_t>(units.size());
  return text;
}

}  // namespace quarrow
