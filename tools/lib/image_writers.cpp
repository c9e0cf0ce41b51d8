/*
 * Turns pixels in memory into complete image files, returned as byte vectors. TGA and 8-bit BMP
 * files are laid out by hand, PNG and JPEG go through libpng and libjpeg, and 24-bit BMP and DDS
 * are handed to the platform's own encoders. Both 8-bit BMP writers end in bmp8_file, which builds
 * the headers and palette around pixel data prepared by its caller. The functions keep no state
 * between calls.
 */
#include "lib/image_writers.h"

// The platform's constants TRUE and FALSE come before libjpeg's macros.
#include "platform/image/image.h"

#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <stdexcept>

#include "platform/bytes.h"

namespace kvtools {

std::vector<u8> encode_tga(u32 w, u32 h, const u8* rgba, int bits, bool rle) {
  std::vector<u8> v(18, 0);
  v[2] = rle ? 10 : 2;
  le::put(&v[12], u16(w));
  le::put(&v[14], u16(h));
  v[16] = u8(bits);
  // The low bits give the number of alpha bits a pixel: 8 for 32-bit files, 0 for 24-bit ones.
  v[17] = u8(0x20 | (bits == 32 ? 8 : 0));  // top row first
  u32 pb = u32(bits / 8);
  // TGA stores blue first, so red and blue change places. The alpha byte is set only when a pixel
  // takes four bytes.
  auto px = [&](u32 i, u8* o) {
    const u8* s = rgba + size_t(i) * 4;
    o[0] = s[2], o[1] = s[1], o[2] = s[0];
    if (pb == 4) o[3] = s[3];
  };
  u32 n = w * h;
  if (!rle) {
    for (u32 i = 0; i < n; ++i) {
      u8 o[4];
      px(i, o);
      v.insert(v.end(), o, o + pb);
    }
    return v;
  }
  // Runs of equal pixels within a row, raw packets otherwise.
  for (u32 y = 0; y < h; ++y) {
    u32 x = 0;
    while (x < w) {
      u32 i = y * w + x;
      // Pixels are compared over all four source bytes, so in a 24-bit file a change of alpha
      // alone still ends a run. Runs stop at the row's end and at 128 pixels, the most a packet
      // can count.
      u32 run = 1;
      while (x + run < w && run < 128 && std::memcmp(rgba + size_t(i) * 4, rgba + size_t(i + run) * 4, 4) == 0) ++run;
      u8 o[4];
      if (run > 1) {
        // The high bit marks a run packet and the low seven bits hold the count less one: a run of
        // 5 gives 0x84.
        v.push_back(u8(0x80 | (run - 1)));
        px(i, o);
        v.insert(v.end(), o, o + pb);
        x += run;
      } else {
        // A raw packet grows while each pixel differs from the one before it. The first pixel of a
        // later run is therefore still taken in: A B B B becomes a raw packet A B, then a run of
        // two B.
        u32 raw = 1;
        while (x + raw < w && raw < 128 &&
               std::memcmp(rgba + size_t(i + raw) * 4, rgba + size_t(i + raw - 1) * 4, 4) != 0)
          ++raw;
        v.push_back(u8(raw - 1));
        for (u32 k = 0; k < raw; ++k) {
          px(i + k, o);
          v.insert(v.end(), o, o + pb);
        }
        x += raw;
      }
    }
  }
  return v;
}

namespace {
// libpng calls this for each piece of output; the pointer it hands back is the vector given to
// png_set_write_fn.
void png_write(png_structp png, png_bytep data, png_size_t len) {
  auto* out = static_cast<std::vector<u8>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + len);
}
// The bytes are already in the vector, so there is nothing to flush.
void png_flush(png_structp) {}
}  // namespace

std::vector<u8> encode_png(u32 w, u32 h, const u8* rgba, bool alpha) {
  std::vector<u8> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng's default error handling jumps back here, where its structures are freed before the
  // failure becomes an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG encoding failed");
  }
  png_set_write_fn(png, &out, png_write, png_flush);
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Sized for four bytes a pixel; without alpha only the first w * 3 bytes are filled and read.
  std::vector<u8> row(size_t(w) * 4);
  for (u32 y = 0; y < h; ++y) {
    const u8* s = rgba + size_t(y) * w * 4;
    if (alpha) {
      std::memcpy(row.data(), s, size_t(w) * 4);
    } else {
      for (u32 x = 0; x < w; ++x) std::memcpy(&row[x * 3], s + x * 4, 3);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<u8> encode_jpeg(u32 w, u32 h, const u8* rgba, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one itself and stores its address and length in mem and
  // size. It is ours to release with free() once copied, and both values are final only after
  // jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it has to be set before this call; the quality call
  // then adjusts what the defaults set up.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<u8> row(size_t(w) * 3);
  // jpeg_write_scanlines moves next_scanline on, which makes it the loop's counter.
  while (cinfo.next_scanline < h) {
    const u8* s = rgba + size_t(cinfo.next_scanline) * w * 4;
    for (u32 x = 0; x < w; ++x) std::memcpy(&row[x * 3], s + x * 4, 3);
    JSAMPROW rp = row.data();
    jpeg_write_scanlines(&cinfo, &rp, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<u8> out(mem, mem + size);
  jpeg_destroy_compress(&cinfo);
  free(mem);
  return out;
}

std::vector<u8> encode_bmp(u32 w, u32 h, const u8* rgba) { return plat::image::encode_bmp24(w, h, rgba); }

namespace {

// File and info headers of an 8-bit bitmap (bottom-up rows), its palette,
// then `pixels` as stored.
std::vector<u8> bmp8_file(u32 w, u32 h, const std::vector<u8>& palette_rgb, u32 compression,
                          const std::vector<u8>& pixels) {
  if (palette_rgb.size() % 3 || palette_rgb.size() > 256 * 3) throw std::runtime_error("bad BMP palette");
  u32 colours = u32(palette_rgb.size() / 3);
  // Two headers of 14 and 40 bytes, then four bytes a colour: with 256 colours the pixels start at
  // 1078.
  u32 offset = 14 + 40 + colours * 4;
  ByteWriter v;
  v.put_bytes("BM", 2);
  v.put_u32(offset + u32(pixels.size()));
  v.put_u32(0);
  v.put_u32(offset);
  v.put_u32(40);
  v.put_i32(i32(w));
  // A positive height means the bottom row is stored first.
  v.put_i32(i32(h));
  v.put_u16(1);
  v.put_u16(8);
  v.put_u32(compression);
  v.put_u32(u32(pixels.size()));
  v.put_u32(2835);
  v.put_u32(2835);
  v.put_u32(colours);
  v.put_u32(0);
  for (u32 i = 0; i < colours; ++i) {
    const u8* c = &palette_rgb[i * 3];
    // Palette entries are stored as blue, green, red and a zero byte.
    v.put_u8(c[2]), v.put_u8(c[1]), v.put_u8(c[0]), v.put_u8(0);
  }
  v.put_bytes(pixels.data(), pixels.size());
  return v.take();
}

}  // namespace

std::vector<u8> encode_bmp8(u32 w, u32 h, const std::vector<u8>& palette_rgb, const std::vector<u8>& indices) {
  if (indices.size() != size_t(w) * h) throw std::runtime_error("BMP indices do not match the size");
  // Rows are padded with zeros to a multiple of four bytes: a width of 5 gives a stride of 8.
  u32 stride = (w + 3) & ~3u;
  std::vector<u8> rows(size_t(stride) * h, 0);
  for (u32 y = 0; y < h; ++y) std::memcpy(&rows[size_t(h - 1 - y) * stride], &indices[size_t(y) * w], w);
  return bmp8_file(w, h, palette_rgb, 0, rows);
}

std::vector<u8> encode_bmp_rle8(u32 w, u32 h, const std::vector<u8>& palette_rgb, const std::vector<u8>& coded) {
  // Compression 1 is RLE8. The coded stream is stored byte for byte and is not compared with the
  // width and height.
  return bmp8_file(w, h, palette_rgb, 1, coded);
}

std::vector<u8> encode_dds(u32 format, u32 w, u32 h, u32 levels, bool cube, const std::vector<std::vector<u8>>& subs) {
  plat::image::Image img;
  img.format = D3DFORMAT(format);
  img.width = w;
  img.height = h;
  img.levels = levels;
  img.faces = cube ? 6 : 1;
  img.data = subs;
  return plat::image::encode_dds(img);
}

// In DXT1 the order of the end colours matters: c0 greater than c1 selects four colours, otherwise
// three and a transparent one. They are stored in the order given, so the choice is the caller's.
std::vector<u8> dxt1_block(u16 c0, u16 c1, u32 indices) {
  std::vector<u8> block(8);
  le::put(&block[0], c0);
  le::put(&block[2], c1);
  le::put(&block[4], indices);
  return block;
}

// The low bits of each component are cut off, not rounded: 255, 128, 0 becomes 31, 32, 0, which
// packs to 0xFC00.
u16 rgb565(u8 r, u8 g, u8 b) { return u16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

}  // namespace kvtools
