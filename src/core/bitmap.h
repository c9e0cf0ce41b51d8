#pragma once
// Images held in a single block: u16 width, u16 height (little-endian), then
// the pixels row by row with no padding between rows. The object is the block
// itself: `create` takes one from the debug heap (the caller frees it with
// MEM_DEL), and a block read from elsewhere can be viewed through a pointer.
//
//   Bitmap   8-bit palette indices     BitmapT  24-bit pixels
//   BitmapW  16-bit pixels             BitmapD  32-bit pixels
//   BitmapM  1-bit mask (bits packed across rows, no pixel accessor)
#include <new>
#include <span>

#include "platform/types.h"

class ImageHeader {
 public:
  int width() const;
  int height() const;
  // Writes the header; both sizes must fit 16 bits.
  void init(int w, int h);
  static void check_size(int w, int h);

  const u8* block() const { return head_; }
  u8* block() { return head_; }

 protected:
  ImageHeader() = default;
  static void* allocate(u64 size, const char* source, int line);

  u8 head_[4];
};

template <class Self, u32 kBits>
class ImageBlock : public ImageHeader {
 public:
  static constexpr u32 kHeaderSize = 4;

  static u64 size_for(int w, int h) {
    u64 n = u64(w) * u64(h);
    return (kBits == 1 ? (n + 7) / 8 : n * (kBits / 8)) + kHeaderSize;
  }
  static Self* create(int w, int h) {
    check_size(w, h);
    void* p = allocate(size_for(w, h), Self::kSource, __LINE__);
    Self* image = std::launder(static_cast<Self*>(p));
    image->init(w, h);
    return image;
  }
  u64 size() const { return size_for(width(), height()); }

 protected:
  ImageBlock() = default;
  // Pixel (x, y) of a whole-byte format; the caller keeps it inside.
  u8* at(int x, int y) { return head_ + kHeaderSize + (u64(y) * u64(width()) + u64(x)) * (kBits / 8); }
  const u8* at(int x, int y) const { return head_ + kHeaderSize + (u64(y) * u64(width()) + u64(x)) * (kBits / 8); }
};

class Bitmap : public ImageBlock<Bitmap, 8> {
 public:
  static constexpr const char* kSource = "ilib\\bitmap";
  // Reads the code at (x, y) of an image block; owned by the blitters, which
  // install it when they start.
  using PixelReader = int (*)(std::span<const u8> image, int x, int y);
  static void set_pixel_reader(PixelReader reader);

  u8* pixel(int x, int y) { return at(x, y); }
  const u8* pixel(int x, int y) const { return at(x, y); }
  int get_pixel(int x, int y) const;
};

class BitmapD : public ImageBlock<BitmapD, 32> {
 public:
  static constexpr const char* kSource = "ilib\\bitmapd";
  int row_bytes() const { return width() * 4; }
  u8* pixel(int x, int y) { return at(x, y); }
  const u8* pixel(int x, int y) const { return at(x, y); }
};

class BitmapT : public ImageBlock<BitmapT, 24> {
 public:
  static constexpr const char* kSource = "ilib\\bitmapt";
  int row_bytes() const { return width() * 3; }
  u8* pixel(int x, int y) { return at(x, y); }
  const u8* pixel(int x, int y) const { return at(x, y); }
};

class BitmapW : public ImageBlock<BitmapW, 16> {
 public:
  static constexpr const char* kSource = "ilib\\bitmapw";
  int row_bytes() const { return width() * 2; }
  u8* pixel(int x, int y) { return at(x, y); }
  const u8* pixel(int x, int y) const { return at(x, y); }
};

class BitmapM : public ImageBlock<BitmapM, 1> {
 public:
  static constexpr const char* kSource = "ilib\\bitmapm";
};
