#pragma once
// A small stack of plain values on the tracked heap, grown 12 elements at a
// time: the opinion compiler's operator stack and the condition
// evaluator's value stack.
#include "core/mem.h"
#include "platform/types.h"

template <class T>
class StackT {
 public:
  static constexpr i32 kGrowth = 12;

  StackT() = default;
  ~StackT() { release(); }
  StackT(const StackT&) = delete;
  StackT& operator=(const StackT&) = delete;

  void push(const T& value) {
    if (count_ == capacity_) {
      capacity_ += kGrowth;
      elements_ = static_cast<T*>(mem.resize(elements_, u32(capacity_) * u32(sizeof(T)), "stackt", __LINE__));
    }
    elements_[count_++] = value;
  }
  // The top; callers check `empty` first.
  T pop() { return elements_[--count_]; }
  T& peek() { return elements_[count_ - 1]; }
  bool empty() const { return count_ == 0; }
  i32 size() const { return count_; }
  i32 capacity() const { return capacity_; }
  void clear() { count_ = 0; }
  void release() {
    if (elements_) mem.del(elements_, "stackt", __LINE__);
    elements_ = nullptr;
    capacity_ = count_ = 0;
  }

 private:
  T* elements_ = nullptr;
  i32 capacity_ = 0;
  i32 count_ = 0;
};
