// JPEG through libjpeg; decoded to 32-bit pixels without alpha.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Our constants TRUE and FALSE must be declared before libjpeg defines its
// macros of the same names.
#include "platform/image/image.h"

#include <jpeglib.h>

namespace plat::image {

namespace {

struct ErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorMgr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

void on_message(j_common_ptr) {}

enum class Decoded { Ok, Bad, Unsupported };

// Runs the library over the data into `pixels` (B, G, R, 255 per pixel).
// The library leaves this function by longjmp on bad data, so nothing here
// may have a destructor: the buffers belong to the caller.
Decoded decode(jpeg_decompress_struct& cinfo, ErrorMgr& err, const u8* d, size_t n, std::vector<u8>& pixels,
               std::vector<u8>& row, u32& w, u32& h) {
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return Decoded::Bad;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(d), static_cast<unsigned long>(n));
  jpeg_read_header(&cinfo, 1);
  // The size is checked before the decoder makes anything for it.
  if (cinfo.image_width > kMaxImageSide || cinfo.image_height > kMaxImageSide ||
      u64(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) {
    jpeg_destroy_decompress(&cinfo);
    return Decoded::Unsupported;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  w = cinfo.output_width, h = cinfo.output_height;
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide || cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return Decoded::Unsupported;
  }
  pixels.resize(size_t(w) * h * 4);
  row.resize(size_t(w) * 3);
  while (cinfo.output_scanline < h) {
    const u32 y = cinfo.output_scanline;
    JSAMPROW rp = row.data();
    jpeg_read_scanlines(&cinfo, &rp, 1);
    u8* o = &pixels[size_t(y) * w * 4];
    for (u32 x = 0; x < w; ++x)
      o[x * 4] = row[x * 3 + 2], o[x * 4 + 1] = row[x * 3 + 1], o[x * 4 + 2] = row[x * 3], o[x * 4 + 3] = 255;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return Decoded::Ok;
}

}  // namespace

bool load_jpeg(const u8* d, size_t n, Image& out, std::string& error) {
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.output_message = on_message;
  err.message[0] = 0;
  std::vector<u8> pixels, row;
  u32 w = 0, h = 0;
  switch (decode(cinfo, err, d, n, pixels, row, w, h)) {
    case Decoded::Bad:
      error = std::string("bad JPEG data: ") + err.message;
      return false;
    case Decoded::Unsupported:
      error = "unsupported JPEG image";
      return false;
    case Decoded::Ok:
      break;
  }
  out.format = D3DFMT_X8R8G8B8;
  out.width = w;
  out.height = h;
  out.file_format = FileFormat::Jpg;
  out.data.assign(1, std::move(pixels));
  return true;
}

}  // namespace plat::image
