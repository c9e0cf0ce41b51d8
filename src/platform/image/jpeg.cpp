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

}  // namespace

bool load_jpeg(const u8* d, size_t n, Image& out, std::string& error) {
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.output_message = on_message;
  err.message[0] = 0;
  std::vector<u8> pixels;  // before the jump point: freed normally on failure
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    error = std::string("bad JPEG data: ") + err.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(d), static_cast<unsigned long>(n));
  jpeg_read_header(&cinfo, 1);
  // The size is checked before the decoder makes anything for it.
  if (u64(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) {
    jpeg_destroy_decompress(&cinfo);
    error = "unsupported JPEG image";
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  u32 w = cinfo.output_width, h = cinfo.output_height;
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide || cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    error = "unsupported JPEG image";
    return false;
  }
  pixels.resize(size_t(w) * h * 4);
  std::vector<u8> row(size_t(w) * 3);
  while (cinfo.output_scanline < h) {
    u32 y = cinfo.output_scanline;
    JSAMPROW rp = row.data();
    jpeg_read_scanlines(&cinfo, &rp, 1);
    u8* o = &pixels[size_t(y) * w * 4];
    for (u32 x = 0; x < w; ++x)
      o[x * 4] = row[x * 3 + 2], o[x * 4 + 1] = row[x * 3 + 1], o[x * 4 + 2] = row[x * 3], o[x * 4 + 3] = 255;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out.format = D3DFMT_X8R8G8B8;
  out.width = w;
  out.height = h;
  out.file_format = FileFormat::Jpg;
  out.data.assign(1, std::move(pixels));
  return true;
}

}  // namespace plat::image
