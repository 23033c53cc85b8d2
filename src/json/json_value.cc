#include "json/json_value.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quarrow {
namespace {

// Up to this many members, a key out of order is compared with each of the
// others; beyond it, a hash table of all keys finds equal ones.
constexpr std::size_t kFewMembers = 16;
constexpr std::size_t kFirstTableSlots = 64;
// In a table at most half full, searches this long come only from keys made
// to collide: past it, an ordered index takes over, so that no object costs
// quadratic time.
constexpr std::size_t kMaxProbes = 64;

std::uint64_t hashKey(std::u16string_view key) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  const char16_t* units = key.data();
  std::size_t left = key.size();
  std::uint64_t hash = left;
  // Four units at a time: keys are short, and a loop per unit would cost
  // more than the search itself.
  while (left >= 4) {
    std::uint64_t word = 0;
    std::memcpy(&word, units, sizeof word);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
    units += 4;
    left -= 4;
  }
  if (left != 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, units, left * sizeof(char16_t));
    hash = (hash ^ word) * kMultiplier;
  }
  return hash ^ (hash >> 29);
}

// Units `from` to `from + 3` of `key` as one number, the first unit in the
// highest bits and 0 for units past the end: when two keys' numbers differ,
// they order the keys as the keys' units do.
std::uint64_t packUnits(std::u16string_view key, std::size_t from) {
  std::uint64_t packed = 0;
  for (std::size_t i = from; i < from + 4; ++i) {
    packed = (packed << 16) | (i < key.size() ? key[i] : 0u);
  }
  return packed;
}

// The slot of `key` in the table `slots` over `members`: the one that holds
// an equal key, or the empty one where the key belongs. nullptr when the
// search grows too long.
std::size_t* findSlot(std::size_t* slots, std::size_t mask,
                      const JsonMember* members, std::u16string_view key) {
  std::size_t i = hashKey(key) & mask;
  for (std::size_t probes = 0; probes < kMaxProbes; ++probes) {
    const std::size_t slot = slots[i];
    if (slot == 0 || members[slot - 1].key == key) {
      return &slots[i];
    }
    i = (i + 1) & mask;
  }
  return nullptr;
}

// The `count` items at `first`, copied into `arena`.
template <typename T>
const T* copyInto(JsonArena& arena, const T* first, std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count == 0) {
    return nullptr;
  }
  // Item by item: most containers hold a few items, which a string
  // instruction would take longer to start copying than a loop to copy.
  T* place = static_cast<T*>(arena.allocate(count * sizeof(T)));
  for (std::size_t i = 0; i < count; ++i) {
    std::construct_at(place + i, first[i]);
  }
  return place;
}

}  // namespace

void JsonValue::throwTooLarge() {
  throw std::length_error("JSON value too large");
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
  if (hashMask_ != 0) {
    scratch_.hashSlots_.resize(hashFirst_);
  }
}

bool JsonObjectBuilder::insertOutOfOrder(std::u16string_view key,
                                         JsonValue value) {
  // Keys that arrive in ascending order are unique if each exceeds the one
  // before. Once one has come out of order (an entry's "size" before its
  // "offset", say), a new key is compared with all before it: one by one
  // while there are few, and through a hash table after that.
  ascending_ = false;
  const JsonMember* const first = scratch_.members_.data() + first_;
  const std::size_t size = count();
  if (!index_ && size >= kFewMembers &&
      (hashMask_ == 0 || (size + 1) * 2 > hashMask_ + 1)) {
    std::size_t slots = hashMask_ == 0 ? kFirstTableSlots : hashMask_ + 1;
    while ((size + 1) * 2 > slots) {
      slots *= 2;
    }
    if (!buildHashTable(slots)) {
      buildOrderedIndex();
    }
  }
  if (hashMask_ != 0) {
    std::size_t* const slot = findSlot(scratch_.hashSlots_.data() + hashFirst_,
                                       hashMask_, first, key);
    if (slot == nullptr) {
      buildOrderedIndex();
    } else if (*slot != 0) {
      return false;
    } else {
      *slot = size + 1;
    }
  }
  if (index_) {
    if (!index_->insert(key).second) {
      return false;
    }
  } else if (hashMask_ == 0) {
    for (std::size_t i = 0; i < size; ++i) {
      if (first[i].key == key) {
        return false;
      }
    }
  }
  scratch_.members_.push_back(JsonMember{key, value});
  return true;
}

bool JsonObjectBuilder::buildHashTable(std::size_t slots) {
  std::vector<std::size_t>& table = scratch_.hashSlots_;
  if (hashMask_ == 0) {
    hashFirst_ = table.size();
  }
  table.resize(hashFirst_);
  table.resize(hashFirst_ + slots, 0);
  hashMask_ = slots - 1;
  const JsonMember* const first = scratch_.members_.data() + first_;
  const std::size_t size = count();
  for (std::size_t i = 0; i < size; ++i) {
    std::size_t* const slot =
        findSlot(table.data() + hashFirst_, hashMask_, first, first[i].key);
    if (slot == nullptr) {
      return false;
    }
    *slot = i + 1;
  }
  return true;
}

void JsonObjectBuilder::buildOrderedIndex() {
  if (hashMask_ != 0) {
    scratch_.hashSlots_.resize(hashFirst_);
    hashMask_ = 0;
  }
  index_.emplace(&scratch_.indexNodes_);
  const JsonMember* const first = scratch_.members_.data() + first_;
  const std::size_t size = count();
  for (std::size_t i = 0; i < size; ++i) {
    index_->insert(first[i].key);
  }
}

JsonValue JsonObjectBuilder::finish(JsonArena& arena) {
  JsonMember* const first = scratch_.members_.data() + first_;
  const std::size_t size = count();
  if (ascending_) {
    return JsonValue(JsonKind::Object, copyInto(arena, first, size), size);
  }
  if (size <= kFewMembers) {
    // Where an entry's few members are put in order: an insertion sort
    // moves less than a general one.
    for (std::size_t i = 1; i < size; ++i) {
      const JsonMember member = first[i];
      std::size_t j = i;
      for (; j != 0 && keyLess(member.key, first[j - 1].key); --j) {
        first[j] = first[j - 1];
      }
      first[j] = member;
    }
    return JsonValue(JsonKind::Object, copyInto(arena, first, size), size);
  }
  // Sorting small records whose leading units sit in them spares most
  // comparisons a visit to the key's text, wherever that lies.
  std::vector<JsonScratch::SortKey>& keys = scratch_.sortKeys_;
  keys.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::u16string_view key = first[i].key;
    keys[i] = {packUnits(key, 0), packUnits(key, 4), first + i};
  }
  std::sort(
      keys.begin(), keys.end(),
      [](const JsonScratch::SortKey& left, const JsonScratch::SortKey& right) {
        if (left.head != right.head) {
          return left.head < right.head;
        }
        if (left.tail != right.tail) {
          return left.tail < right.tail;
        }
        return left.member->key < right.member->key;
      });
  auto* const sorted =
      static_cast<JsonMember*>(arena.allocate(size * sizeof(JsonMember)));
  for (std::size_t i = 0; i < size; ++i) {
    std::construct_at(sorted + i, *keys[i].member);
  }
  return JsonValue(JsonKind::Object, sorted, size);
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
