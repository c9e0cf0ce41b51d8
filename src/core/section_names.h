#pragma once
// The names of the CPU profiler's sections: an ordered list whose positions,
// counting from 0, are the section numbers. Texts are kept up to 50
// characters; the list grows 16 entries at a time from the general
// allocator.
#include "platform/types.h"

class SectionNames {
 public:
  static constexpr int kMaxLength = 50;
  static constexpr int kGrowth = 16;
  static constexpr int kDefaultCount = 192;

  constexpr SectionNames() = default;
  ~SectionNames() { clear(); }
  SectionNames(const SectionNames&) = delete;
  SectionNames& operator=(const SectionNames&) = delete;

  void add(const char* name);
  // Empty for a number outside the list.
  const char* get(i32 n) const;
  i32 count() const { return count_; }
  void clear();
  void copy_from(const SectionNames& other);
  // The game's 192 sections.
  void fill_default();

 private:
  char (*names_)[kMaxLength + 1] = nullptr;
  i32 count_ = 0;
  i32 capacity_ = 0;
};
