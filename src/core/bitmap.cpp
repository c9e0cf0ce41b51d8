#include "core/bitmap.h"

#include "core/err.h"
#include "core/mem.h"
#include "platform/bytes.h"

namespace {
Bitmap::PixelReader pixel_reader = nullptr;
}

void ImageHeader::check_size(int w, int h) { KV_ASSERT(w >= 0 && w <= 0xFFFF && h >= 0 && h <= 0xFFFF); }

int ImageHeader::width() const { return le::u16_at(head_); }
int ImageHeader::height() const { return le::u16_at(head_ + 2); }

void ImageHeader::init(int w, int h) {
  check_size(w, h);
  le::put(head_, u16(w));
  le::put(head_ + 2, u16(h));
}

void* ImageHeader::allocate(u64 size, const char* source, int line) {
  // The largest images (65,535 squared at 32 bits) pass the heap's 32-bit
  // sizes; they are refused, never wrapped to a smaller block.
  if (size > 0xFFFFFFFFu) err.out_of_memory();
  return mem.add(u32(size), source, line);
}

void Bitmap::set_pixel_reader(PixelReader reader) { pixel_reader = reader; }

int Bitmap::get_pixel(int x, int y) const {
  KV_ASSERT(pixel_reader != nullptr);
  return pixel_reader(std::span<const u8>(block(), size()), x, y);
}
