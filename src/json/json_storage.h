#ifndef QUARROW_JSON_JSON_STORAGE_H_
#define QUARROW_JSON_JSON_STORAGE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace quarrow {

// A pointer kept in bytes of no particular alignment, so that the records
// holding one pack without padding: a header holds hundreds of thousands of
// them, and their size is its memory.
template <typename T>
class PackedPointer {
 public:
  PackedPointer() = default;
  explicit PackedPointer(T* pointer) { set(pointer); }
  T* get() const {
    T* pointer;
    std::memcpy(&pointer, bytes_, sizeof pointer);
    return pointer;
  }
  void set(T* pointer) { std::memcpy(bytes_, &pointer, sizeof pointer); }
  T* exchange(T* pointer) {
    T* old = get();
    set(pointer);
    return old;
  }

 private:
  unsigned char bytes_[sizeof(T*)] = {};
};

// An immutable run of UTF-16 code units: either a heap buffer of its own or a
// view into a document text that the tree's root keeps alive (see
// JsonBuffer::keepAlive). Never stored inline, so the units stay where they
// are when the text itself is moved.
class JsonText {
 public:
  // Longer texts are refused; a header is shorter than this anyway.
  static constexpr std::size_t kMaxSize = (std::size_t{1} << 31) - 1;

  JsonText() = default;
  // An owned copy of `units`.
  explicit JsonText(std::u16string_view units);
  // A view of `units`, which must outlive the text.
  static JsonText borrow(std::u16string_view units);

  JsonText(JsonText&& other) noexcept
      : data_(other.data_.exchange(nullptr)),
        sizeAndOwned_(std::exchange(other.sizeAndOwned_, 0)) {}
  JsonText& operator=(JsonText&& other) noexcept {
    JsonText taken(std::move(other));
    std::swap(data_, taken.data_);
    std::swap(sizeAndOwned_, taken.sizeAndOwned_);
    return *this;
  }
  // Replaces the units with an owned copy of `units`.
  JsonText& operator=(std::u16string_view units) {
    return *this = JsonText(units);
  }
  JsonText(const JsonText&) = delete;
  JsonText& operator=(const JsonText&) = delete;
  ~JsonText() {
    if ((sizeAndOwned_ & kOwned) != 0) {
      delete[] data_.get();
    }
  }

  const char16_t* data() const { return data_.get(); }
  std::size_t size() const { return sizeAndOwned_ & ~kOwned; }
  bool empty() const { return size() == 0; }
  const char16_t* begin() const { return data(); }
  const char16_t* end() const { return data() + size(); }
  char16_t operator[](std::size_t index) const { return data()[index]; }
  std::u16string_view view() const { return {data(), size()}; }
  operator std::u16string_view() const { return view(); }  // NOLINT

  friend bool operator==(const JsonText& text, std::u16string_view units) {
    return text.view() == units;
  }
  friend bool operator==(const JsonText& left, const JsonText& right) {
    return left.view() == right.view();
  }

 private:
  static constexpr std::uint32_t kOwned = std::uint32_t{1} << 31;

  PackedPointer<const char16_t> data_;
  std::uint32_t sizeAndOwned_ = 0;
};

// One heap block holding a count, a capacity and the items; an empty buffer
// holds no block at all. Read access is const only: a tree is not changed
// once it is built, and moving a value out of it could outlive the document
// text its texts point into.
template <typename T>
class JsonBuffer {
 public:
  using const_iterator = const T*;
  using iterator = const T*;

  JsonBuffer() = default;
  JsonBuffer(JsonBuffer&& other) noexcept
      : block_(other.block_.exchange(nullptr)) {}
  JsonBuffer& operator=(JsonBuffer&& other) noexcept {
    // Taken over first: `other` may live inside this buffer's own items.
    JsonBuffer taken(std::move(other));
    std::swap(block_, taken.block_);
    return *this;
  }
  JsonBuffer(const JsonBuffer&) = delete;
  JsonBuffer& operator=(const JsonBuffer&) = delete;
  ~JsonBuffer() { release(); }

  const T* begin() const { return items(block_.get()); }
  const T* end() const { return begin() + size(); }
  std::size_t size() const {
    const Block* block = block_.get();
    return block == nullptr ? 0 : block->size;
  }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t index) const { return begin()[index]; }

  // Moves `item` in at `index` (at most size()), after the items before it.
  T& insert(std::size_t index, T&& item);
  // Replaces the contents with the `count` items at `first`, moved into a
  // block of exactly that size; in the order of the places in `order` if
  // given, a permutation of 0 to count - 1.
  void assign(T* first, std::size_t count,
              const std::uint32_t* order = nullptr);
  // Makes the buffer own `document` until it is released; the items may point
  // into it. At most once per buffer.
  void keepAlive(std::unique_ptr<std::u16string> document);

 private:
  // The items follow the block; a block that keeps a document has a pointer
  // to it after the last item's place.
  struct Block {
    std::uint32_t size;
    // The top bit says whether the block keeps a document.
    std::uint32_t capacityAndDocument;

    std::uint32_t capacity() const {
      return capacityAndDocument & ~kKeepsDocument;
    }
    bool keepsDocument() const {
      return (capacityAndDocument & kKeepsDocument) != 0;
    }
  };
  static constexpr std::uint32_t kKeepsDocument = std::uint32_t{1} << 31;

  static T* items(Block* block) {
    if (block == nullptr) {
      return nullptr;
    }
    return std::launder(
        reinterpret_cast<T*>(reinterpret_cast<char*>(block) + sizeof(Block)));
  }
  static unsigned char* documentSlot(Block* block) {
    return reinterpret_cast<unsigned char*>(items(block) + block->capacity());
  }
  static std::u16string* documentOf(Block* block) {
    std::u16string* document = nullptr;
    if (block != nullptr && block->keepsDocument()) {
      std::memcpy(&document, documentSlot(block), sizeof document);
    }
    return document;
  }
  static Block* allocate(std::size_t capacity, std::u16string* document);
  // Moves the items over into a block of `capacity` that keeps `document`.
  void reallocate(std::size_t capacity, std::u16string* document);
  void release();

  PackedPointer<Block> block_;
};

template <typename T>
typename JsonBuffer<T>::Block* JsonBuffer<T>::allocate(
    std::size_t capacity, std::u16string* document) {
  static_assert(alignof(T) <= alignof(Block) &&
                sizeof(Block) % alignof(T) == 0);
  if (capacity >= (std::size_t{1} << 31)) {
    throw std::bad_alloc();
  }
  const std::size_t slot = document == nullptr ? 0 : sizeof document;
  void* memory = ::operator new(sizeof(Block) + capacity * sizeof(T) + slot);
  Block* block =
      new (memory) Block{0, static_cast<std::uint32_t>(capacity) |
                                (document == nullptr ? 0 : kKeepsDocument)};
  if (document != nullptr) {
    std::memcpy(documentSlot(block), &document, sizeof document);
  }
  return block;
}

template <typename T>
void JsonBuffer<T>::reallocate(std::size_t capacity, std::u16string* document) {
  Block* old = block_.get();
  JsonBuffer moved;
  moved.block_.set(allocate(capacity, document));
  Block* block = moved.block_.get();
  T* target = items(block);
  for (std::size_t i = 0; i < size(); ++i) {
    new (target + i) T(std::move(items(old)[i]));
    ++block->size;
  }
  if (old != nullptr && documentOf(old) == document) {
    // The document went over with the items.
    old->capacityAndDocument &= ~kKeepsDocument;
  }
  std::swap(block_, moved.block_);
}

template <typename T>
void JsonBuffer<T>::release() {
  Block* block = block_.exchange(nullptr);
  if (block == nullptr) {
    return;
  }
  T* first = items(block);
  for (std::uint32_t i = 0; i < block->size; ++i) {
    first[i].~T();
  }
  // Last: the items may point into it.
  delete documentOf(block);
  ::operator delete(block);
}

template <typename T>
T& JsonBuffer<T>::insert(std::size_t index, T&& item) {
  const std::size_t count = size();
  if (block_.get() == nullptr || count == block_.get()->capacity()) {
    // Geometric growth keeps appending amortised constant.
    reallocate(count < 2 ? 2 : 2 * count, documentOf(block_.get()));
  }
  T* all = items(block_.get());
  if (index == count) {
    new (all + count) T(std::move(item));
  } else {
    new (all + count) T(std::move(all[count - 1]));
    for (std::size_t i = count - 1; i > index; --i) {
      all[i] = std::move(all[i - 1]);
    }
    all[index] = std::move(item);
  }
  ++block_.get()->size;
  return all[index];
}

template <typename T>
void JsonBuffer<T>::assign(T* first, std::size_t count,
                           const std::uint32_t* order) {
  JsonBuffer filled;
  if (count != 0) {
    filled.block_.set(allocate(count, nullptr));
    Block* block = filled.block_.get();
    T* target = items(block);
    for (std::size_t i = 0; i < count; ++i) {
      new (target + i) T(std::move(first[order == nullptr ? i : order[i]]));
      ++block->size;
    }
  }
  *this = std::move(filled);
}

template <typename T>
void JsonBuffer<T>::keepAlive(std::unique_ptr<std::u16string> document) {
  reallocate(size(), document.get());
  document.release();
}

}  // namespace quarrow

#endif  // QUARROW_JSON_JSON_STORAGE_H_
