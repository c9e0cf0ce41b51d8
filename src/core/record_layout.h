#pragma once
// One field list per fixed-layout stored record (settings files, data-table
// rows, saved state, caches). The list is a macro taking two macros:
//
//   #define KV_THING_LAYOUT(F, Z)  F(0, width) F(4, flags) Z(8, 4) F(12, name)
//
// (written one entry a line with continuation backslashes in practice).
//
// F(offset, member) is a member le::get/le::put know (integers, floats,
// chars and fixed arrays of them, or a type that adds its own overloads to
// namespace le); Z(offset, bytes) is a run written as zeros and ignored on
// reading (a pointer slot of the stored form, say). In the class,
// KV_RECORD_MEMBERS declares the image functions (and `reals_finite`, for a
// reader that must refuse a stored NaN or infinity); in
// one source file, KV_RECORD_DEFINE(Thing, size, KV_THING_LAYOUT) defines
// them and checks at compile time that the list covers the bytes in order.
#include <cmath>
#include <type_traits>

#include "platform/bytes.h"

namespace le {
// Whether a stored member holds only finite reals (integers always do).
template <class T>
bool finite(const T& v) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::isfinite(v);
  } else if constexpr (std::is_array_v<T>) {
    for (const auto& e : v)
      if (!finite(e)) return false;
    return true;
  } else {
    return true;
  }
}
}  // namespace le

#define KV_RECORD_MEMBERS                     \
  void to_image(u8* out) const;               \
  void from_image(const u8* in);              \
  void write(ByteWriter& w) const;            \
  bool read(ByteReader& r);                   \
  [[maybe_unused]] bool reals_finite() const; \
  static constexpr bool record_layout_packed();

#define KV_RECORD_CHECK_F_(offset, member) \
  ok = ok && u32(offset) == next;          \
  next = u32(offset) + u32(sizeof(Record::member));
#define KV_RECORD_CHECK_Z_(offset, bytes) \
  ok = ok && u32(offset) == next;         \
  next = u32(offset) + u32(bytes);
#define KV_RECORD_PUT_F_(offset, member) le::put(out + (offset), member);
#define KV_RECORD_PUT_Z_(offset, bytes) std::memset(out + (offset), 0, (bytes));
#define KV_RECORD_GET_F_(offset, member) le::get(in + (offset), member);
#define KV_RECORD_GET_Z_(offset, bytes)
#define KV_RECORD_FINITE_F_(offset, member) ok = ok && le::finite(member);
#define KV_RECORD_FINITE_Z_(offset, bytes)

#define KV_RECORD_DEFINE(Type, kSize, LAYOUT)                                                   \
  constexpr bool Type::record_layout_packed() {                                                 \
    using Record = Type;                                                                        \
    u32 next = 0;                                                                               \
    bool ok = true;                                                                             \
    LAYOUT(KV_RECORD_CHECK_F_, KV_RECORD_CHECK_Z_)                                              \
    return ok && next == u32(kSize);                                                            \
  }                                                                                             \
  static_assert(Type::record_layout_packed(), #Type ": fields must cover the record in order"); \
  void Type::to_image(u8* out) const { LAYOUT(KV_RECORD_PUT_F_, KV_RECORD_PUT_Z_) }             \
  void Type::from_image(const u8* in) { LAYOUT(KV_RECORD_GET_F_, KV_RECORD_GET_Z_) }            \
  bool Type::reals_finite() const {                                                             \
    bool ok = true;                                                                             \
    LAYOUT(KV_RECORD_FINITE_F_, KV_RECORD_FINITE_Z_)                                            \
    return ok;                                                                                  \
  }                                                                                             \
  void Type::write(ByteWriter& w) const { to_image(w.put_space(kSize)); }                       \
  bool Type::read(ByteReader& r) {                                                              \
    const u8* in = r.take_span(kSize);                                                          \
    if (!in) return false;                                                                      \
    from_image(in);                                                                             \
    return true;                                                                                \
  }
