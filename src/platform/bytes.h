#pragma once
// Little-endian fields of stored records and streams: the get/put functions
// for fixed offsets, and a reader and writer that walk a byte range.
#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

namespace le {
inline void put(u8* p, u8 v) { p[0] = v; }
inline void put(u8* p, i8 v) { p[0] = u8(v); }
inline void put(u8* p, char v) { p[0] = u8(v); }
inline void put(u8* p, u16 v) { p[0] = u8(v), p[1] = u8(v >> 8); }
inline void put(u8* p, i16 v) { put(p, u16(v)); }
inline void put(u8* p, u32 v) { p[0] = u8(v), p[1] = u8(v >> 8), p[2] = u8(v >> 16), p[3] = u8(v >> 24); }
inline void put(u8* p, i32 v) { put(p, u32(v)); }
inline void put(u8* p, u64 v) {
  put(p, u32(v));
  put(p + 4, u32(v >> 32));
}
inline void put(u8* p, i64 v) { put(p, u64(v)); }
// Three-byte values (24-bit pixels).
inline void put_u24(u8* p, u32 v) { put(p, u16(v)), p[2] = u8(v >> 16); }
inline void put(u8* p, float v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  put(p, bits);
}
inline void put(u8* p, double v) {
  u64 bits;
  std::memcpy(&bits, &v, 8);
  put(p, bits);
}

inline u16 u16_at(const u8* p) { return u16(p[0] | p[1] << 8); }
inline u32 u32_at(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
inline u32 u24_at(const u8* p) { return u32(u16_at(p)) | u32(p[2]) << 16; }
inline u64 u64_at(const u8* p) { return u64(u32_at(p)) | u64(u32_at(p + 4)) << 32; }
inline i16 i16_at(const u8* p) { return i16(u16_at(p)); }
inline i32 i32_at(const u8* p) { return i32(u32_at(p)); }
inline float f32_at(const u8* p) {
  u32 bits = u32_at(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

inline void get(const u8* p, u8& v) { v = p[0]; }
inline void get(const u8* p, i8& v) { v = i8(p[0]); }
inline void get(const u8* p, char& v) { v = char(p[0]); }
inline void get(const u8* p, u16& v) { v = u16_at(p); }
inline void get(const u8* p, i16& v) { v = i16_at(p); }
inline void get(const u8* p, u32& v) { v = u32_at(p); }
inline void get(const u8* p, i32& v) { v = i32_at(p); }
inline void get(const u8* p, u64& v) { v = u64_at(p); }
inline void get(const u8* p, i64& v) { v = i64(u64_at(p)); }
inline void get(const u8* p, float& v) { v = f32_at(p); }
inline void get(const u8* p, double& v) {
  u64 bits = u64_at(p);
  std::memcpy(&v, &bits, 8);
}
// Arrays of any of the above, element after element.
template <typename T, size_t N>
void put(u8* p, const T (&a)[N]) {
  for (size_t i = 0; i < N; ++i) put(p + i * sizeof(T), a[i]);
}
template <typename T, size_t N>
void get(const u8* p, T (&a)[N]) {
  for (size_t i = 0; i < N; ++i) get(p + i * sizeof(T), a[i]);
}
}  // namespace le

// Reads little-endian values from a byte range. Failure is sticky: a take
// past the end returns zeros (or leaves the destination zeroed), marks the
// reader failed and moves nothing, so a parser can read a whole record and
// check ok() once.
class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, size_t size) : data_(static_cast<const u8*>(data)), size_(data ? size : 0) {}
  explicit ByteReader(std::span<const u8> bytes) : ByteReader(bytes.data(), bytes.size()) {}

  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
  // True when `n` more bytes are there (without taking them).
  bool has(size_t n) const { return ok_ && n <= size_ - pos_; }
  const u8* data() const { return data_; }
  // The bytes from the position on (null when failed or at the end).
  const u8* here() const { return ok_ && pos_ < size_ ? data_ + pos_ : nullptr; }

  // Moves to an absolute offset; past the end fails.
  bool seek(size_t offset) {
    if (!ok_ || offset > size_) return ok_ = false;
    pos_ = offset;
    return true;
  }
  bool skip(size_t n) {
    if (!has(n)) return ok_ = false;
    pos_ += n;
    return true;
  }

  u8 take_u8() { return take<u8>(); }
  i8 take_i8() { return take<i8>(); }
  u16 take_u16() { return take<u16>(); }
  i16 take_i16() { return take<i16>(); }
  u32 take_u32() { return take<u32>(); }
  i32 take_i32() { return take<i32>(); }
  u64 take_u64() { return take<u64>(); }
  i64 take_i64() { return take<i64>(); }
  float take_f32() { return take<float>(); }
  double take_f64() { return take<double>(); }

  // Any value le::get knows (also fixed arrays of them).
  template <typename T>
  bool take_into(T& v) {
    if (!has(sizeof(T))) {
      std::memset(static_cast<void*>(&v), 0, sizeof(T));
      return ok_ = false;
    }
    le::get(data_ + pos_, v);
    pos_ += sizeof(T);
    return true;
  }
  // Raw bytes; on failure `out` is zero-filled.
  bool take_bytes(void* out, size_t n) {
    if (!has(n)) {
      if (n) std::memset(out, 0, n);
      return ok_ = false;
    }
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // A view of the next `n` bytes (null and failed when they are not there).
  const u8* take_span(size_t n) {
    if (!has(n)) {
      ok_ = false;
      return nullptr;
    }
    const u8* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  // A field of `n` bytes as text up to its first zero byte.
  std::string take_text(size_t n) {
    const u8* p = take_span(n);
    if (!p) return {};
    size_t len = 0;
    while (len < n && p[len]) ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
  }
  // A count read from the stream that is then checked: at least 0, and at
  // most what the bytes left can hold at `min_record_size` bytes each and
  // `limit`. A count that fails marks the reader failed and gives 0.
  i32 take_count(size_t min_record_size, i32 limit) {
    i32 n = take_i32();
    if (!check_count(n, min_record_size, limit)) return 0;
    return n;
  }
  bool check_count(i64 n, size_t min_record_size, i64 limit) {
    if (!ok_ || n < 0 || n > limit || (min_record_size && u64(n) > (size_ - pos_) / min_record_size))
      return ok_ = false;
    return true;
  }

 private:
  template <typename T>
  T take() {
    T v{};
    take_into(v);
    return v;
  }

  const u8* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Writes little-endian values into a growing byte vector.
class ByteWriter {
 public:
  ByteWriter() = default;

  void put_u8(u8 v) {
    feed_sink();
    bytes_.push_back(v);
  }
  void put_i8(i8 v) { put_u8(u8(v)); }
  void put_u16(u16 v) { put(v); }
  void put_i16(i16 v) { put(v); }
  void put_u32(u32 v) { put(v); }
  void put_i32(i32 v) { put(v); }
  void put_u64(u64 v) { put(v); }
  void put_i64(i64 v) { put(v); }
  void put_f32(float v) { put(v); }
  void put_f64(double v) { put(v); }
  // Any value le::put knows (also fixed arrays of them).
  template <typename T>
  void put(const T& v) {
    feed_sink();
    size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T));
    le::put(bytes_.data() + at, v);
  }
  void put_bytes(const void* data, size_t n) {
    if (!n) return;
    feed_sink();
    const u8* p = static_cast<const u8*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  void put_zeros(size_t n) {
    feed_sink();
    bytes_.resize(bytes_.size() + n, 0);
  }
  // `n` more bytes to be filled in place (a record's image written straight
  // into the buffer); the pointer holds until the next put.
  u8* put_space(size_t n) {
    feed_sink();
    const size_t at = bytes_.size();
    bytes_.resize(at + n);
    return bytes_.data() + at;
  }
  // Room for `n` more bytes, for a writer that knows its section's size:
  // one allocation in place of the doublings and their copies.
  // (Behind a sink that drops its pieces, no more than two pieces.)
  void reserve_more(size_t n) { bytes_.reserve(bytes_.size() + (keep_ ? n : std::min(n, 2 * sink_piece_))); }
  // `text` in a field of `n` bytes, cut to fit and zero-padded.
  void put_text(const std::string& text, size_t n) {
    size_t len = text.size() < n ? text.size() : n;
    put_bytes(text.data(), len);
    put_zeros(n - len);
  }
  // Rewrites a 32-bit value written earlier (sizes and offsets known later;
  // not with a sink, which may have the bytes already).
  void patch_u32(size_t at, u32 v) {
    if (at >= dropped_ && at - dropped_ + 4 <= bytes_.size()) le::put(bytes_.data() + (at - dropped_), v);
  }

  // A sink takes the bytes as they are written, in pieces of at least
  // `piece` bytes handed over at the next put (a file written while it is
  // made); the writer keeps them, or with `keep` false lets go of all it
  // holds once a piece is handed (a large file made in a small buffer). finish_sink() hands over
  // the rest and answers whether the sink took every piece (after a
  // refusal it is given no more).
  using Sink = std::function<bool(const u8*, size_t)>;
  void set_sink(size_t piece, Sink sink, bool keep = true) {
    sink_ = std::move(sink);
    sink_piece_ = piece ? piece : 1;
    keep_ = keep;
    sunk_ = bytes_.size();
    sink_ok_ = true;
    sink_at_ = sunk_ + sink_piece_;
  }
  bool finish_sink() {
    if (sink_) hand_to_sink();
    sink_ = nullptr;
    sink_at_ = kNoSink;
    keep_ = true;
    return sink_ok_;
  }

  // Every byte written, also those a sink dropped.
  size_t size() const { return dropped_ + bytes_.size(); }
  // The bytes held: all of them, but for those a sink dropped.
  const u8* data() const { return bytes_.data(); }
  u8* data() { return bytes_.data(); }
  const std::vector<u8>& bytes() const { return bytes_; }
  std::vector<u8> take() { return std::move(bytes_); }

 private:
  static constexpr size_t kNoSink = ~size_t(0);
  void feed_sink() {
    if (bytes_.size() >= sink_at_) hand_to_sink();
  }
  void hand_to_sink() {
    if (sink_ok_ && bytes_.size() > sunk_) sink_ok_ = sink_(bytes_.data() + sunk_, bytes_.size() - sunk_);
    if (keep_) {
      sunk_ = bytes_.size();
    } else {
      dropped_ += bytes_.size();
      bytes_.clear();
      sunk_ = 0;
    }
    sink_at_ = sunk_ + sink_piece_;
  }

  std::vector<u8> bytes_;
  Sink sink_;
  // Positions in bytes_: the next byte to hand over, the size that hands.
  size_t sink_at_ = kNoSink, sink_piece_ = 0, sunk_ = 0;
  size_t dropped_ = 0;
  bool sink_ok_ = true, keep_ = true;
};
