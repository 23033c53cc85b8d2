#include "json/json_value.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace quarrow {
namespace {

// Up to this many members, a key out of order is compared with each of the
// others; beyond it, an index of all keys finds equal ones.
constexpr std::size_t kFewMembers = 16;

bool keyLess(const JsonMember& left, const JsonMember& right) {
  return left.key < right.key;
}

std::uint32_t checkedCount(std::size_t count) {
  // A header text is shorter than this, so only a caller's own text can be.
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("JSON value too large");
  }
  return static_cast<std::uint32_t>(count);
}

// The `count` items at `first`, copied into `arena`.
template <typename T>
const T* copyInto(JsonArena& arena, const T* first, std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count == 0) {
    return nullptr;
  }
  void* place = arena.allocate(count * sizeof(T));
  std::memcpy(place, first, count * sizeof(T));
  return static_cast<const T*>(place);
}

}  // namespace

JsonValue::JsonValue(JsonKind kind, std::u16string_view text)
    : kind_(code(kind)) {
  // Any other kind would read the units as members or elements.
  if (kind == JsonKind::String || kind == JsonKind::Number) {
    count_ = checkedCount(text.size());
    items_ = text.data();
  }
}

JsonValue::JsonValue(JsonKind kind, const void* items, std::size_t count)
    : kind_(code(kind)), count_(checkedCount(count)), items_(items) {}

const JsonValue* JsonValue::findMember(std::u16string_view key) const {
  const std::span<const JsonMember> all = members();
  // An entry has a handful of members, looked up by fixed keys of differing
  // lengths: a scan mostly rejects on the length alone, which beats the
  // ordered comparisons of a search.
  constexpr std::size_t kScanLimit = 8;
  if (all.size() <= kScanLimit) {
    for (const JsonMember& member : all) {
      if (member.key == key) {
        return &member.value;
      }
    }
    return nullptr;
  }
  auto place = std::lower_bound(
      all.begin(), all.end(), key,
      [](const JsonMember& member, std::u16string_view wanted) {
        return member.key < wanted;
      });
  return place != all.end() && place->key == key ? &place->value : nullptr;
}

JsonObjectBuilder::~JsonObjectBuilder() {
  scratch_.members_.resize(first_);
}

bool JsonObjectBuilder::insertMember(std::u16string_view key, JsonValue value) {
  // Keys that arrive in ascending order are unique if each exceeds the one
  // before. Once one has come out of order (an entry's "size" before its
  // "offset", say), a new key is compared with all before it: one by one
  // while there are few, and through the index after that, so that no
  // object costs quadratic time.
  const JsonMember* const first = scratch_.members_.data() + first_;
  const std::size_t size = count();
  if (ascending_ && size != 0 && !(first[size - 1].key < key)) {
    ascending_ = false;
  }
  if (!ascending_ && !index_ && size >= kFewMembers) {
    index_.emplace(&scratch_.indexNodes_);
    for (std::size_t i = 0; i < size; ++i) {
      index_->insert(first[i].key);
    }
  }
  if (index_) {
    if (!index_->insert(key).second) {
      return false;
    }
  } else if (!ascending_) {
    for (std::size_t i = 0; i < size; ++i) {
      if (first[i].key == key) {
        return false;
      }
    }
  }
  scratch_.members_.push_back(JsonMember{key, value});
  return true;
}

JsonValue JsonObjectBuilder::finish(JsonArena& arena) {
  JsonMember* const first = scratch_.members_.data() + first_;
  const std::size_t size = count();
  if (!ascending_) {
    std::sort(first, first + size, keyLess);
  }
  return JsonValue(JsonKind::Object, copyInto(arena, first, size), size);
}

JsonArrayBuilder::~JsonArrayBuilder() {
  scratch_.elements_.resize(first_);
}

void JsonArrayBuilder::appendElement(JsonValue value) {
  scratch_.elements_.push_back(value);
}

JsonValue JsonArrayBuilder::finish(JsonArena& arena) {
  const std::size_t size = scratch_.elements_.size() - first_;
  return JsonValue(JsonKind::Array,
                   copyInto(arena, scratch_.elements_.data() + first_, size),
                   size);
}

}  // namespace quarrow
