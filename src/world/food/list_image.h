#pragma once
// Lists of record numbers in their saved form: the list image of a
// `DynArray` of the element's width.
#include <cstring>
#include <vector>

#include "core/dyn_array.h"
#include "platform/bytes.h"

template <typename T>
void write_list_image(ByteWriter& w, const std::vector<T>& values, i32 growth_step) {
  DynArray list(i32(sizeof(T)), growth_step);
  for (const T& v : values) list.add(&v);
  list.save(w);
}

// Refuses an image of another element width or with more than `limit`
// elements; `out` is left as it was then.
template <typename T>
bool read_list_image(ByteReader& r, std::vector<T>& out, i32 limit) {
  const u8* image = r.has(DynArray::kImageSize) ? r.here() : nullptr;
  if (!image || le::u32_at(image + 16) != sizeof(T)) return false;
  DynArray list(i32(sizeof(T)), 1);
  if (!list.load(r) || list.size() > limit) return false;
  std::vector<T> values(size_t(list.size()));
  for (i32 i = 1; i <= list.size(); ++i) std::memcpy(&values[size_t(i - 1)], list.element_ptr(i), sizeof(T));
  out = std::move(values);
  return true;
}
