// PNG through libpng; every colour type decoded to 32-bit pixels, with alpha
// when the file has any.
#include "platform/image/image.h"

#include <png.h>

#include <cstring>

namespace plat::image {

namespace {

constexpr png_alloc_size_t kPngChunkMax = 8u << 20;
constexpr png_uint_32 kPngChunkCacheMax = 256;

struct Source {
  const u8* data;
  size_t size, pos;
};

void read_fn(png_structp png, png_bytep out, png_size_t len) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (len > s->size - s->pos) png_error(png, "PNG data is short");
  std::memcpy(out, s->data + s->pos, len);
  s->pos += len;
}

void warn_fn(png_structp, png_const_charp) {}

u32 png_be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

// Every chunk up to IEND lies inside the data: libpng only warns about an
// oversized ancillary chunk and then allocates whatever its length asks.
bool png_chunks_fit(const u8* d, size_t n) {
  size_t pos = 8;
  while (n - pos >= 12) {
    const u32 len = png_be32(d + pos);
    if (len > n - pos - 12) return false;
    if (std::memcmp(d + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + size_t(len);
  }
  return false;
}
// Quiet errors: the caller reports its own message.
void error_fn(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

bool load_png(const u8* d, size_t n, Image& out, std::string& error) {
  if (n >= 8 && png_sig_cmp(d, 0, 8) == 0 && !png_chunks_fit(d, n)) {
    error = "bad PNG data: a chunk runs past the end of the file";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_fn, warn_fn);
  if (!png) {
    error = "PNG reader unavailable";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  Source src{d, n, 0};
  std::vector<u8> pixels;
  std::vector<png_bytep> rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    error = "bad PNG data";
    return false;
  }
  png_set_read_fn(png, &src, read_fn);
  // Caps on what chunks may make: a decompressed text or profile, how many
  // ancillary chunks are kept, and the picture's sides.
  png_set_chunk_malloc_max(png, kPngChunkMax);
  png_set_chunk_cache_max(png, kPngChunkCacheMax);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  u32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  int type = png_get_color_type(png, info);
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide || u64(w) * h > kMaxImagePixels)
    png_error(png, "bad size");
  bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);  // memory order B, G, R, A as the 32-bit surface formats
  if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row size");
  pixels.resize(size_t(w) * h * 4);
  rows.resize(h);
  for (u32 y = 0; y < h; ++y) rows[y] = &pixels[size_t(y) * w * 4];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  out.width = w;
  out.height = h;
  out.file_format = FileFormat::Png;
  out.data.assign(1, std::move(pixels));
  return true;
}

}  // namespace plat::image
