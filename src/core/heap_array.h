#pragma once
// A growing array on the engine heap: one debug-heap block that holds the
// records, grown by at least a fixed step at a time. Each growth is charged
// to the caller's line, under the source name the array was given (the
// name its owner's blocks carry) or else the caller's file.
//
// Records that are trivially copyable move with the heap's resize; others
// (records holding arrays of their own) are moved into a new block one by
// one. New records start value-initialised.
#include <new>
#include <source_location>
#include <type_traits>
#include <utility>

#include "core/mem.h"

template <typename T>
class HeapArray {
 public:
  using Where = std::source_location;

  constexpr explicit HeapArray(i32 growth_step = 16, const char* source = nullptr)
      : step_(growth_step < 1 ? 1 : growth_step), source_(source) {}
  ~HeapArray() { release(); }
  HeapArray(const HeapArray&) = delete;
  HeapArray& operator=(const HeapArray&) = delete;
  HeapArray(HeapArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        step_(other.step_),
        source_(other.source_) {}
  HeapArray& operator=(HeapArray&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
      step_ = other.step_;
      source_ = other.source_;
    }
    return *this;
  }

  i32 size() const { return size_; }
  i32 capacity() const { return capacity_; }
  i32 growth_step() const { return step_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](i32 i) { return data_[i]; }
  const T& operator[](i32 i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Room for `needed` records: the capacity grows to the larger of `needed`
  // and the capacity plus the step.
  void reserve(i32 needed, Where where = Where::current()) {
    if (needed > capacity_) grow(needed > capacity_ + step_ ? needed : capacity_ + step_, where);
  }
  T& push_back(const T& v, Where where = Where::current()) {
    reserve(size_ + 1, where);
    return *new (data_ + size_++) T(v);
  }
  T& push_back(T&& v, Where where = Where::current()) {
    reserve(size_ + 1, where);
    return *new (data_ + size_++) T(std::move(v));
  }
  // A new value-initialised record at the end.
  T& emplace_back(Where where = Where::current()) {
    reserve(size_ + 1, where);
    return *new (data_ + size_++) T();
  }
  // Inserts before position `at` (0 to size).
  T& insert(i32 at, const T& v, Where where = Where::current()) {
    T copy(v);  // `v` may lie in this array
    reserve(size_ + 1, where);
    new (data_ + size_) T();
    for (i32 i = size_; i > at; --i) data_[i] = std::move(data_[i - 1]);
    ++size_;
    data_[at] = std::move(copy);
    return data_[at];
  }
  void erase(i32 at) {
    for (i32 i = at; i + 1 < size_; ++i) data_[i] = std::move(data_[i + 1]);
    data_[--size_].~T();
  }
  // Grows with value-initialised records or drops records from the end.
  void resize(i32 n, Where where = Where::current()) {
    reserve(n, where);
    while (size_ < n) new (data_ + size_++) T();
    while (size_ > n) data_[--size_].~T();
  }
  // Drops every record and keeps the block.
  void clear() { resize(0); }
  // Drops every record and gives the block back.
  void release() {
    clear();
    if (data_) mem.del(data_, source_ ? source_ : __FILE__, __LINE__);
    data_ = nullptr;
    capacity_ = 0;
  }

 private:
  void grow(i32 capacity, const Where& where) {
    const u32 bytes = u32(sizeof(T)) * u32(capacity);
    const char* path = source_ ? source_ : where.file_name();
    const int line = int(where.line());
    if constexpr (std::is_trivially_copyable_v<T>) {
      data_ = static_cast<T*>(mem.resize(data_, bytes, path, line));
    } else {
      T* grown = static_cast<T*>(mem.add(bytes, path, line));
      for (i32 i = 0; i < size_; ++i) {
        new (grown + i) T(std::move(data_[i]));
        data_[i].~T();
      }
      if (data_) mem.del(data_, path, line);
      data_ = grown;
    }
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  i32 size_ = 0;
  i32 capacity_ = 0;
  i32 step_ = 16;
  const char* source_ = nullptr;
};
