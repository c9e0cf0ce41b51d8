/*
 * Decodes FLIC animations from a file or a memory image, one frame per call, into a caller's or
 * its own buffers. Opening checks the header, links a new object into a global list and leaves the
 * source at the first frame; buffers must be set or allocated before decoding. TFFrame_Decode
 * takes one frame record and decode_chunks hands its chunks to their decoders through a bounded
 * Reader. Delta chunks change only part of the picture, so frames must be decoded in order over
 * the same buffers.
 */
#include "core/flic.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/mem.h"
#include "platform/bytes.h"
#include "platform/file_io.h"

namespace {

TFAnimation* g_first = nullptr;
TFErrorFunction g_error = nullptr;

void report(const char* message) {
  if (g_error) g_error(message);
}

// Bounded reading of one chunk's data.
struct Reader {
  const u8* p;
  const u8* end;
  // Once false it stays false, because has() returns it from then on; a decoder can do several
  // reads and test it once afterwards.
  bool ok = true;
  bool has(u32 n) {
    if (u32(end - p) < n) ok = false;
    return ok;
  }
  // A failed read gives 0 and leaves p in place, so a 0 means something only while ok holds.
  u8 byte() { return has(1) ? *p++ : 0; }
  i8 sbyte() { return i8(byte()); }
  u16 word() {
    if (!has(2)) return 0;
    u16 v = le::u16_at(p);
    p += 2;
    return v;
  }
  const u8* take(u32 n) {
    if (!has(n)) return nullptr;
    const u8* q = p;
    p += n;
    return q;
  }
};

// Each packet is a skip, a count and that many colours. Skips count from the end of the previous
// packet: skip 2, count 3 sets entries 2 to 4, and a following skip of 1 goes on at entry 6.
bool decode_colours(TFAnimation* a, Reader& r, bool six_bit_in_file) {
  u16 packets = r.word();
  u32 index = 0;
  for (u32 k = 0; k < packets && r.ok; ++k) {
    index += r.byte();
    u32 count = r.byte();
    // A byte cannot hold 256, so 0 stands for it; the range test below then passes only from entry
    // 0.
    if (count == 0) count = 256;
    const u8* rgb = r.take(count * 3);
    if (!rgb || index + count > 256) return false;
    // Eight-bit values are brought down to the palette's 6-bit range: 255 becomes 63.
    for (u32 i = 0; i < count * 3; ++i) a->palette[index * 3 + i] = six_bit_in_file ? rgb[i] : u8(rgb[i] >> 2);
    index += count;
  }
  if (!r.ok) return false;
  if (a->on_palette) a->on_palette(a->palette);
  return true;
}

// Draws every line from the top. A negative count copies that many bytes and a positive one
// repeats the next byte; decode_byte_delta uses the opposite signs.
bool decode_byte_run(TFAnimation* a, Reader& r) {
  for (u32 y = 0; y < a->height; ++y) {
    u8* line = a->pixels + size_t(y) * a->width;
    u32 x = 0;
    u32 packets = r.byte();
    for (u32 k = 0; k < packets; ++k) {
      i8 n = r.sbyte();
      if (n < 0) {
        // The negation is done as int, so -128 gives 128 instead of overflowing i8.
        u32 len = u32(-n);
        const u8* src = r.take(len);
        if (!src || x + len > a->width) return false;
        std::memcpy(line + x, src, len);
        x += len;
      } else {
        u8 v = r.byte();
        if (!r.ok || x + u32(n) > a->width) return false;
        std::memset(line + x, v, u32(n));
        x += u32(n);
      }
    }
    // An unreadable packet count comes back as 0 and skips the loop above, so it is caught here.
    if (!r.ok) return false;
  }
  return true;
}

// Changes one band of consecutive lines. Pixels passed over by a packet's skip byte keep their
// value from the frame before.
bool decode_byte_delta(TFAnimation* a, Reader& r) {
  u32 y = r.word();
  u32 lines = r.word();
  if (!r.ok || y + lines > a->height) return false;
  for (; lines; --lines, ++y) {
    u8* line = a->pixels + size_t(y) * a->width;
    u32 x = 0;
    u32 packets = r.byte();
    for (u32 k = 0; k < packets; ++k) {
      x += r.byte();
      i8 n = r.sbyte();
      if (n < 0) {
        u8 v = r.byte();
        if (!r.ok || x + u32(-n) > a->width) return false;
        std::memset(line + x, v, u32(-n));
        x += u32(-n);
      } else {
        const u8* src = r.take(u32(n));
        if (!src || x + u32(n) > a->width) return false;
        std::memcpy(line + x, src, u32(n));
        x += u32(n);
      }
    }
    if (!r.ok) return false;
  }
  return true;
}

// `lines` counts only lines that carry packets. Words with the top bit set are orders standing
// before such a line and do not use up the count.
bool decode_word_delta(TFAnimation* a, Reader& r) {
  u32 lines = r.word();
  u32 y = 0;
  while (lines && r.ok) {
    i16 w = i16(r.word());
    if (!r.ok) return false;
    if (w < 0) {
      if (w & 0x4000) {  // skip lines
        // The word is a negative line count: 0xFFFD is -3 and moves three lines down. Landing
        // exactly on the height is allowed, since drawing there is refused below.
        y += u32(-i32(w));
        if (y > a->height) return false;
      } else {  // the last pixel of an odd-width line
        if (y >= a->height || a->width == 0) return false;
        // y stays put, because the packets of this same line may still follow.
        a->pixels[size_t(y) * a->width + a->width - 1] = u8(w & 0xFF);
      }
      continue;
    }
    if (y >= a->height) return false;
    u8* line = a->pixels + size_t(y) * a->width;
    u32 x = 0;
    for (i32 k = 0; k < w; ++k) {
      x += r.byte();
      i8 n = r.sbyte();
      if (n < 0) {
        const u8* pair = r.take(2);
        // Counts are in pairs of pixels: n = -4 repeats one pair over 8 pixels.
        u32 len = u32(-n) * 2;
        if (!pair || x + len > a->width) return false;
        for (u32 i = 0; i < len; i += 2) {
          line[x + i] = pair[0];
          line[x + i + 1] = pair[1];
        }
        x += len;
      } else {
        u32 len = u32(n) * 2;
        const u8* src = r.take(len);
        if (!src || x + len > a->width) return false;
        std::memcpy(line + x, src, len);
        x += len;
      }
    }
    ++y;
    --lines;
  }
  return r.ok;
}

// Needs a frame of at least 16 bytes, which TFFrame_Decode ensures. Chunks before a failing one
// have already been drawn.
bool decode_chunks(TFAnimation* a, const u8* frame, u32 size) {
  u32 chunks = le::u16_at(frame + 6);
  u32 off = 16;
  size_t area = size_t(a->width) * a->height;
  for (u32 k = 0; k < chunks; ++k) {
    if (off > size || size - off < 6) return false;
    u32 csize = le::u32_at(frame + off);
    u16 type = le::u16_at(frame + off + 4);
    // The chunk size includes its own 6-byte header. Comparing with size - off, not off + csize,
    // keeps the sum from wrapping.
    if (csize < 6 || csize > size - off) return false;
    Reader r{frame + off + 6, frame + off + csize};
    bool ok = true;
    switch (type) {
      case 4:
        ok = decode_colours(a, r, false);
        break;
      case 11:
        ok = decode_colours(a, r, true);
        break;
      case 7:
        ok = decode_word_delta(a, r);
        break;
      case 12:
        ok = decode_byte_delta(a, r);
        break;
      case 13:
        std::memset(a->pixels, 0, area);
        break;
      case 15:
        ok = decode_byte_run(a, r);
        break;
      case 16: {
        const u8* src = r.take(u32(area));
        if (!src) return false;
        std::memcpy(a->pixels, src, area);
        break;
      }
      // Unknown chunk types are passed over by their size.
      default:
        break;
    }
    if (!ok) return false;
    // Moves by the declared size, not by what the decoder read, so unused bytes at a chunk's end
    // do no harm.
    off += csize;
  }
  return true;
}

// 8 bits a pixel, and a frame within the limit.
bool header_fits(const u8* header) {
  return le::u16_at(header + 12) == 8 && u32(le::u16_at(header + 8)) * le::u16_at(header + 10) <= kFlicMaxArea;
}

// Expects a header that passed header_fits. The braces zero the other fields, so buffers start out
// null and looping is off.
TFAnimation* make(const u8* header, u16 source) {
  TFAnimation* a = new (std::nothrow) TFAnimation{};
  if (!a) return nullptr;
  a->source = source;
  a->frames = le::u16_at(header + 6);
  a->width = le::u16_at(header + 8);
  a->height = le::u16_at(header + 10);
  a->next = g_first;
  if (g_first) g_first->prev = a;
  g_first = a;
  return a;
}

// On success the file stands at the first frame. On failure it still belongs to the caller, which
// is why TFAnimation_NewFile deletes it itself.
TFAnimation* open_stream(plat::FileHandle* file, u16 source, const char* fn) {
  char message[96];
  u8 header[kFlicHeaderSize];
  i64 start = file->tell();
  if (start < 0 || file->read(header, sizeof header) != i64(sizeof header)) {
    std::snprintf(message, sizeof message, "Error reading file in %s\n", fn);
    report(message);
    return nullptr;
  }
  if (!header_fits(header)) {
    std::snprintf(message, sizeof message, "Animation format error in %s\n", fn);
    report(message);
    return nullptr;
  }
  TFAnimation* a = make(header, source);
  if (!a) {
    std::snprintf(message, sizeof message, "Memory allocation error in %s\n", fn);
    report(message);
    return nullptr;
  }
  a->file = file;
  // The header need not be at the start of the file; TFFrame_Reset seeks relative to this.
  a->start = u32(start);
  return a;
}

void free_own(TFAnimation* a) {
  if (a->user_buffers) return;
  if (a->pixels) MEM_DEL(a->pixels);
  if (a->palette) MEM_DEL(a->palette);
  a->pixels = nullptr;
  a->palette = nullptr;
}

}  // namespace

TFAnimation* TFAnimation_NewFile(const char* path) {
  auto* file = new (std::nothrow) plat::FileHandle;
  if (!file) {
    report("Memory allocation error in TFAnimation_NewFile()\n");
    return nullptr;
  }
  if (!file->open(path, plat::OpenMode::read)) {
    delete file;
    report("Error opening file in TFAnimation_NewFile()\n");
    return nullptr;
  }
  TFAnimation* a = open_stream(file, 0, "TFAnimation_NewFile()");
  if (!a) delete file;
  return a;
}

TFAnimation* TFAnimation_NewHandle(plat::FileHandle* file) {
  if (!file || !file->is_open()) {
    report("Error reading file in TFAnimation_NewHandle()\n");
    return nullptr;
  }
  return open_stream(file, 1, "TFAnimation_NewHandle()");
}

TFAnimation* TFAnimation_NewMem(const void* image, u32 size) {
  const u8* bytes = static_cast<const u8*>(image);
  if (!bytes || size < kFlicHeaderSize || !header_fits(bytes)) {
    report("Animation format error in TFAnimation_NewMem()\n");
    return nullptr;
  }
  TFAnimation* a = make(bytes, 2);
  if (!a) {
    report("Memory allocation error in TFAnimation_NewMem()\n");
    return nullptr;
  }
  a->image = bytes;
  a->image_size = size;
  a->image_pos = kFlicHeaderSize;
  return a;
}

bool TFAnimation_Delete(TFAnimation* a) {
  if (!a) return false;
  if (a->prev) a->prev->next = a->next;
  if (a->next) a->next->prev = a->prev;
  if (g_first == a) g_first = a->next;
  free_own(a);
  // Only a file opened by TFAnimation_NewFile belongs to the animation; a caller's handle stays
  // open.
  if (a->source == 0) delete a->file;
  delete a;
  return true;
}

// Works through the global list, so animations opened elsewhere in the program go too and pointers
// to them become invalid.
bool TFAnimation_DeleteAll() {
  while (g_first) {
    if (!TFAnimation_Delete(g_first)) {
      report("Unknown error in TFAnimation_DeleteAll()\n");
      return false;
    }
  }
  return true;
}

bool TFAnimation_GetInfo(TFAnimation* a, TFAnimationInfo* info) {
  if (!a || !info) return false;
  info->width = a->width;
  info->height = a->height;
  info->frames = a->frames;
  info->current = a->current;
  info->pixels = a->pixels;
  info->palette = a->palette;
  info->loop = a->loop;
  return true;
}

void TFAnimation_SetLoop(TFAnimation* a, bool loop) { a->loop = loop ? 1 : 0; }
void TFAnimation_SetPaletteFunction(TFAnimation* a, TFPaletteFunction f) { a->on_palette = f; }

// Buffers the animation allocated are freed first; the flag then stops free_own from ever freeing
// the caller's.
void TFBuffers_Set(TFAnimation* a, u8* pixels, u8* palette) {
  free_own(a);
  a->pixels = pixels;
  a->palette = palette;
  a->user_buffers = 1;
}

bool TFBuffers_Alloc(TFAnimation* a) {
  // The caller's buffers are forgotten, not freed, and own ones take their place.
  if (a->user_buffers) {
    a->pixels = nullptr;
    a->palette = nullptr;
    a->user_buffers = 0;
  }
  size_t area = size_t(a->width) * a->height;
  // An empty frame still gets one byte, so that a null pointer can keep meaning "no buffer". A
  // buffer already owned is kept as it is.
  if (!a->pixels) a->pixels = static_cast<u8*>(MEM_ADD_CLEAR(u32(area ? area : 1)));
  if (!a->palette) a->palette = static_cast<u8*>(MEM_ADD_CLEAR(768));
  if (!a->pixels || !a->palette) {
    report("Memory allocation error in TFBuffers_Alloc()\n");
    return false;
  }
  return true;
}

bool TFBuffers_Free(TFAnimation* a) {
  if (a->user_buffers && (a->pixels || a->palette)) {
    report("User supplied buffers present in TFBuffers_Free()\n");
    return false;
  }
  free_own(a);
  return true;
}

// Only the position goes back; pixels and palette keep their last contents.
void TFFrame_Reset(TFAnimation* a) {
  a->current = 0;
  if (a->source == 2)
    a->image_pos = kFlicHeaderSize;
  else
    a->file->seek(i64(a->start) + kFlicHeaderSize, plat::seek_begin);
}

bool TFFrame_Decode(TFAnimation* a) {
  if (!a->pixels || !a->palette) {
    report("No buffers present in TFFrame_Decode()\n");
    return false;
  }
  if (a->current >= a->frames) {
    // With no frames there is nothing to go back to, so looping does not help.
    if (!a->loop || a->frames == 0) {
      report("End of animation in TFFrame_Decode()\n");
      return false;
    }
    TFFrame_Reset(a);
  }
  // The frame header: u32 size, u16 type.
  u8 head[6];
  u32 remaining;
  if (a->source == 2) {
    remaining = a->image_pos <= a->image_size ? a->image_size - a->image_pos : 0;
    if (remaining < 6) {
      report("Frame data error in TFFrame_Decode()\n");
      return false;
    }
    std::memcpy(head, a->image + a->image_pos, 6);
  } else {
    i64 pos = a->file->tell();
    i64 end = a->file->size();
    if (pos < 0 || end < pos || a->file->read(head, 6) != 6) {
      report("Error reading file in TFFrame_Decode()\n");
      return false;
    }
    // Steps back over the peeked bytes, because the record's size counts them too.
    a->file->seek(pos, plat::seek_begin);
    remaining = u32(end - pos > 0xFFFFFFFF ? 0xFFFFFFFF : end - pos);
  }
  u32 size = le::u32_at(head);
  u16 type = le::u16_at(head + 4);
  // A frame record must hold its full 16-byte header, which decode_chunks reads without checking.
  if (size < 6 || size > remaining || (type == kFlicFrameType && size < 16)) {
    report("Frame data error in TFFrame_Decode()\n");
    return false;
  }
  if (type != kFlicFrameType) {
    if (a->source == 2)
      a->image_pos += size;
    else
      a->file->seek(size, plat::seek_current);
    // A record of another type draws nothing but still counts as a frame.
    ++a->current;
    return true;
  }
  const u8* frame;
  u8* block = nullptr;
  if (a->source == 2) {
    frame = a->image + a->image_pos;
    a->image_pos += size;
  } else {
    block = new (std::nothrow) u8[size];
    if (!block) {
      report("Memory allocation error in TFFrame_Decode()\n");
      return false;
    }
    if (a->file->read(block, size) != i64(size)) {
      delete[] block;
      report("Error reading file in TFFrame_Decode()\n");
      return false;
    }
    frame = block;
  }
  // Counted before decoding, so after bad chunk data the next call goes on with the following
  // frame.
  ++a->current;
  bool ok = decode_chunks(a, frame, size);
  delete[] block;
  if (!ok) report("Frame data error in TFFrame_Decode()\n");
  return ok;
}

// Decodes until n frames are done. Deltas build on earlier frames, so going back means starting
// over: from 5 to 3 resets and decodes three.
bool TFFrame_Seek(TFAnimation* a, u16 n) {
  // A frame past the last is never reached: a looping animation would go
  // round for ever.
  if (n > a->frames) {
    report("Decoding error in TFFrame_Seek()\n");
    return false;
  }
  if (n < a->current) TFFrame_Reset(a);
  while (a->current < n) {
    if (!TFFrame_Decode(a)) {
      report("Decoding error in TFFrame_Seek()\n");
      return false;
    }
  }
  return true;
}

void TFError_SetFunction(TFErrorFunction f) { g_error = f; }
