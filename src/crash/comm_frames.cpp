/*
 * Turns messages into wire frames and back for a connection that carries a plain byte stream. On
 * the sending side the check word is taken from the clear bytes first, then keys the scrambling of
 * those bytes straight into a queue chunk. The reader goes the other way: it finds the frame's end
 * from the unscrambled lengths, restores the bytes in place and delivers them only when the
 * recomputed check word matches.
 */
#include "crash/comm_frames.h"

#include <cstdio>
#include <cstring>

#include "platform/lzo.h"

namespace {

void put16(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}

u32 get16(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }

u8 check_low(u32 n) { return u8(n) ^ kCommCheckMask; }

// The check word's bytes, in frame order.
void put_check(u8* p, u16 check) { put16(p, check); }

}  // namespace

// The high byte depends on byte order, because it sums the running value and not the bytes. For
// the bytes 1, 2 the running value is 1, then 3, the sum 4, and the low byte 0x02 ^ 0xA5 = 0xA7,
// giving 0x04A7. No bytes give 0x00A5.
u16 comm_check_word(const u8* data, u32 n) {
  u8 running = 0;
  u8 sum = 0;
  for (u32 i = 0; i < n; ++i) {
    running ^= data[i];
    sum = u8(sum + running);
  }
  return u16(sum << 8 | check_low(n));
}

// The forward pass chains each byte to the one before, the backward pass to the one after. With
// check 0x04A7 the bytes 01 02 become A8 51, then 01 55. In place works because each input byte is
// read before its slot is written.
void comm_scramble(const u8* in, u8* out, u32 n, u16 check) {
  u8 low = u8(check), high = u8(check >> 8);
  u8 previous = 0;
  for (u32 i = 0; i < n; ++i) previous = out[i] = u8(in[i] + low + previous);
  u8 following = 0;
  for (u32 i = n; i-- > 0;) following = out[i] = u8(out[i] + following + high);
}

bool comm_unscramble(u8* data, u32 n, u16 check) {
  u8 low = u8(check), high = u8(check >> 8);
  // Undoes the backward pass first and runs forward, so that data[i + 1] still holds its scrambled
  // value; the next loop runs backward for the same reason.
  for (u32 i = 0; i < n; ++i) data[i] = u8(data[i] - (i + 1 < n ? data[i + 1] : 0) - high);
  for (u32 i = n; i-- > 0;) data[i] = u8(data[i] - low - (i > 0 ? data[i - 1] : 0));
  return comm_check_word(data, n) == check;
}

const u8* CommPacker::pack(const u8* data, u32 n, u32* packed) {
  if (work_.empty()) work_.resize(plat::LZO1X_1_MEM_COMPRESS);
  if (out_.size() < plat::lzo1x_worst_case(n)) out_.resize(plat::lzo1x_worst_case(n));
  if (plat::lzo1x_1_compress(data, n, out_.data(), packed, work_.data()) != plat::LZO_E_OK) return nullptr;
  return out_.data();
}

void comm_frame_message(CommSendQueue& queue, u32 mode, const u8* data, u32 n, CommPacker& packer) {
  if (mode == 1) {
    u8* f = queue.push(n + 4);
    u16 check = comm_check_word(data, n);
    put16(f, n);
    comm_scramble(data, f + 2, n, check);
    put_check(f + 2 + n, check);
    return;
  }
  if (mode == 2) {
    // Packed only when that is shorter; the packer's buffer holds the worst
    // case, so an unpackable message cannot overrun it.
    u32 p = 0;
    const u8* packed = n ? packer.pack(data, n, &p) : nullptr;
    const u8* carried = packed && p < n ? packed : data;
    // A packed form of equal length is dropped too, since P = N tells the reader that the bytes
    // are not packed.
    if (carried == data) p = n;
    u8* f = queue.push(p + 6);
    u16 check = comm_check_word(carried, p);
    put16(f, p);
    put16(f + 2, n);
    comm_scramble(carried, f + 4, p, check);
    put_check(f + 4 + p, check);
    return;
  }
  std::memcpy(queue.push(n), data, n);
}

namespace {

// The frame at the start of `f` (`count` bytes unread): its length on the
// wire, or 0 while it is not whole. Delivers it when it verifies.
u32 take_frame(u8* f, u32 count, u32 mode, CommScratch& scratch, CommDeliver deliver, void* context) {
  u32 header = mode == 1 ? 2 : 4;
  if (count < header) return 0;
  u32 carried = get16(f);
  u32 frame = carried + header + 2;
  if (count < frame) return 0;
  u8* body = f + header;
  u16 check = u16(get16(body + carried));
  if (mode == 1) {
    if (u8(check) == check_low(carried) && comm_unscramble(body, carried, check)) deliver(context, body, carried);
    // A bad frame still returns its length, so the reader steps over it to the next one.
    return frame;
  }
  u32 n = get16(f + 2);
  if (u8(check) != check_low(carried) || carried > n || !comm_unscramble(body, carried, check)) return frame;
  if (carried == n) {
    deliver(context, body, n);
    return frame;
  }
  u8* out = scratch.take(n + 4);
  u32 unpacked = n + 4;
  // The four spare bytes let a slightly longer result unpack and then fail the length comparison.
  if (plat::lzo1x_decompress_safe(body, carried, out, &unpacked, nullptr) == plat::LZO_E_OK && unpacked == n)
    deliver(context, out, n);
  scratch.give(out);
  return frame;
}

}  // namespace

void comm_read_frames(CommRecvBuffer& buffer, u32 mode, CommScratch& scratch, CommDeliver deliver, void* context) {
  if (buffer.locked() || (mode != 1 && mode != 2)) return;
  for (;;) {
    u32 count = 0;
    u8* f = buffer.read(&count);
    if (!f) return;
    u32 frame = take_frame(f, count, mode, scratch, deliver, context);
    // Comes after the delivery, which may still point into the buffer; a frame of 0 leaves the
    // unread bytes for the next call.
    buffer.advance(frame);
    buffer.end_read();
    if (frame == 0) return;
  }
}

bool comm_lzo_ready() {
  if (plat::lzo_init() == plat::LZO_E_OK) return true;
  std::fputs("internal error - lzo_init() failed !!!\n", stdout);
  std::fputs(
      "(this usually indicates a compiler bug - try recompiling\nwithout optimizations, and enable `-DLZO_DEBUG' "
      "for diagnostics)\n",
      stdout);
  return false;
}
