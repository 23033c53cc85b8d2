#ifndef QUARROW_JSON_JSON_VALUE_H_
#define QUARROW_JSON_JSON_VALUE_H_

#include <cstdint>
#include <limits>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/json_arena.h"

namespace quarrow {

// The codes are part of the interface: other code tests kinds against them.
enum class JsonKind : std::int32_t {
  Null = 0,
  Boolean = 1,
  Number = 2,
  String = 3,
  Object = 4,
  Array = 5,
};

struct JsonMember;

// One node of a parsed JSON document. A Number keeps its source text; a
// String its decoded UTF-16 text. Object members are unique and in ascending
// order of their keys' UTF-16 code units. A value only refers to its text,
// members and elements: they live as long as the document (or the arena and
// texts) the value was built from, and copying a value copies the reference.
class JsonValue {
 public:
  // A Null.
  JsonValue() = default;
  // A Boolean.
  explicit JsonValue(bool flag) : kind_(code(JsonKind::Boolean)), flag_(flag) {}
  // A String or Number holding `text`, whose units must outlive the value.
  // A value of any other kind gets no text.
  JsonValue(JsonKind kind, std::u16string_view text);

  JsonKind kind() const { return static_cast<JsonKind>(kind_); }
  // True only in a Boolean made from "true".
  bool boolean() const { return flag_; }
  // The text of a String or Number; empty for every other kind.
  std::u16string_view text() const;
  // Empty unless the value is an Object.
  std::span<const JsonMember> members() const;
  // Empty unless the value is an Array.
  std::span<const JsonValue> elements() const;

  // The member stored under exactly `key`, or nullptr. Always nullptr for a
  // value that is not an Object.
  const JsonValue* findMember(std::u16string_view key) const;

  // Asks the processor to bring the value's text, members or elements (the
  // first and the last of their bytes) into its cache, for a reader that
  // will get to them after other work (system calls, say) has pushed the
  // document out. Changes nothing else.
  void prefetch() const;

 private:
  friend class JsonObjectBuilder;
  friend class JsonArrayBuilder;

  static std::uint8_t code(JsonKind kind) {
    return static_cast<std::uint8_t>(kind);
  }
  // `count` as the size of a value's content. Throws std::length_error when
  // it does not fit, which only a caller's own text can make happen: a
  // header text is shorter.
  static std::uint32_t checkedCount(std::size_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max()) {
      throwTooLarge();
    }
    return static_cast<std::uint32_t>(count);
  }
  [[noreturn]] static void throwTooLarge();
  JsonValue(JsonKind kind, const void* items, std::size_t count);

  std::uint8_t kind_ = 0;
  bool flag_ = false;
  // Text units, members or elements, by kind.
  std::uint32_t count_ = 0;
  const void* items_ = nullptr;
};

struct JsonMember {
  std::u16string_view key;
  JsonValue value;
};

// A header holds millions of values; their size is its memory, and freeing
// them must cost nothing.
static_assert(sizeof(JsonValue) <= 16 && sizeof(JsonMember) <= 32);
static_assert(std::is_trivially_destructible_v<JsonMember>);
static_assert(alignof(JsonMember) <= JsonArena::kAlignment);

// Inline, since the parser makes one for every string and number: a call
// would also hand the value back through memory.
inline JsonValue::JsonValue(JsonKind kind, std::u16string_view text)
    : kind_(code(kind)) {
  // Any other kind would read the units as members or elements.
  if (kind == JsonKind::String || kind == JsonKind::Number) {
    count_ = checkedCount(text.size());
    items_ = text.data();
  }
}

inline std::u16string_view JsonValue::text() const {
  if (kind() != JsonKind::String && kind() != JsonKind::Number) {
    return {};
  }
  return {static_cast<const char16_t*>(items_), count_};
}

inline std::span<const JsonMember> JsonValue::members() const {
  if (kind() != JsonKind::Object) {
    return {};
  }
  return {static_cast<const JsonMember*>(items_), count_};
}

inline std::span<const JsonValue> JsonValue::elements() const {
  if (kind() != JsonKind::Array) {
    return {};
  }
  return {static_cast<const JsonValue*>(items_), count_};
}

inline void JsonValue::prefetch() const {
  std::size_t bytes = 0;
  switch (kind()) {
  case JsonKind::String:
  case JsonKind::Number:
    bytes = count_ * sizeof(char16_t);
    break;
  case JsonKind::Object:
    bytes = count_ * sizeof(JsonMember);
    break;
  case JsonKind::Array:
    bytes = count_ * sizeof(JsonValue);
    break;
  default:
    break;
  }
  // Its first and last bytes: an entry's few members may straddle two
  // cache lines.
  if (bytes != 0) {
    const auto* first = static_cast<const char*>(items_);
    __builtin_prefetch(first);
    __builtin_prefetch(first + bytes - 1);
  }
}

// Space where the members and elements of the containers being built gather,
// innermost last, before each container is copied out exactly sized. It is
// reused from one container to the next.
class JsonScratch {
 public:
  JsonScratch() = default;
  JsonScratch(const JsonScratch&) = delete;
  JsonScratch& operator=(const JsonScratch&) = delete;

 private:
  friend class JsonObjectBuilder;
  friend class JsonArrayBuilder;

  std::vector<JsonMember> members_;
  std::vector<JsonValue> elements_;
  // An object's keys as its sort compares them first: their first eight
  // units, packed so that comparing the numbers orders the keys, and where
  // the member waits.
  struct SortKey {
    std::uint64_t head;
    std::uint64_t tail;
    const JsonMember* member;
  };

  std::vector<SortKey> sortKeys_;
  // The hash tables of the objects being built that have one, innermost
  // last: each slot is empty (0) or a member's place in its object plus 1.
  std::vector<std::size_t> hashSlots_;
  // Nodes of the ordered key indexes, handed back and reused as objects
  // close.
  std::pmr::unsynchronized_pool_resource indexNodes_;
};

// Builds one Object in `scratch`. Builders of containers nested inside it
// must be finished or gone before it is used again.
class JsonObjectBuilder {
 public:
  explicit JsonObjectBuilder(JsonScratch& scratch)
      : scratch_(scratch), first_(scratch.members_.size()) {}
  JsonObjectBuilder(const JsonObjectBuilder&) = delete;
  JsonObjectBuilder& operator=(const JsonObjectBuilder&) = delete;
  // Gives the scratch space back, however the building ended.
  ~JsonObjectBuilder();

  // Adds the member when no equal key is there yet, and returns true.
  // Otherwise changes nothing and returns false. The units of `key` must
  // outlive the object.
  bool insertMember(std::u16string_view key, JsonValue value) {
    // Inline for the common case, a key after all keys so far: it cannot
    // equal one of them.
    if (ascending_ &&
        (count() == 0 || keyLess(scratch_.members_.back().key, key))) {
      scratch_.members_.push_back(JsonMember{key, value});
      return true;
    }
    return insertOutOfOrder(key, value);
  }
  // The object, with its members copied into `arena` in key order.
  JsonValue finish(JsonArena& arena);

 private:
  // Whether `left` orders before `right`, unit by unit. Keys side by side
  // mostly differ in their first unit, which settles it without a call.
  static bool keyLess(std::u16string_view left, std::u16string_view right) {
    if (!left.empty() && !right.empty() && left[0] != right[0]) {
      return left[0] < right[0];
    }
    return left < right;
  }
  std::size_t count() const { return scratch_.members_.size() - first_; }
  // insertMember once a key has come out of order.
  bool insertOutOfOrder(std::u16string_view key, JsonValue value);
  // Puts the keys so far into a hash table of `slots` slots (a power of two),
  // in place of any table the object had. False when a search grew too
  // long, which only keys made to collide cause.
  bool buildHashTable(std::size_t slots);
  // Puts the keys so far into an ordered index, in place of a hash table.
  void buildOrderedIndex();

  JsonScratch& scratch_;
  const std::size_t first_;
  // Whether every key so far exceeded the one before it.
  bool ascending_ = true;
  // Once a key has come out of order in a large object, all keys so far sit
  // in a hash table of hashMask_ + 1 slots from scratch_.hashSlots_[hashFirst_]
  // on; or, should its searches grow too long, in the ordered index.
  std::size_t hashFirst_ = 0;
  std::size_t hashMask_ = 0;
  std::optional<std::pmr::set<std::u16string_view>> index_;
};

// Builds one Array in `scratch`, with the same rules as JsonObjectBuilder.
class JsonArrayBuilder {
 public:
  explicit JsonArrayBuilder(JsonScratch& scratch)
      : scratch_(scratch), first_(scratch.elements_.size()) {}
  JsonArrayBuilder(const JsonArrayBuilder&) = delete;
  JsonArrayBuilder& operator=(const JsonArrayBuilder&) = delete;
  ~JsonArrayBuilder();

  void appendElement(JsonValue value);
  // The array, with its elements copied into `arena` in order.
  JsonValue finish(JsonArena& arena);

 private:
  JsonScratch& scratch_;
  const std::size_t first_;
};

// A parsed document: the text it was read from, the arena that holds its
// nodes and decoded texts, and its root value, which refers into both.
// Moving a document keeps every value in it where it is.
class JsonDocument {
 public:
  // Holds a Null root.
  JsonDocument() = default;

  const JsonValue& root() const { return root_; }

 private:
  friend JsonDocument parseJsonDocument(std::u16string text);

  struct Storage {
    std::u16string text;
    JsonArena arena;
  };

  std::unique_ptr<Storage> storage_;
  JsonValue root_;
};

}  // namespace quarrow

#endif  // QUARROW_JSON_JSON_VALUE_H_
