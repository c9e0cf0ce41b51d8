// RESOURCE\BMP_<set>.BIN: the cached copy of an interface image set.
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"
#include "scene/bmp_res.h"

namespace {

// Parses the input as a cached image set, checks the text fields of each record, then writes the
// set out and parses that copy, aborting if it is refused or its record count differs. The seeds
// put the header together by hand and let each image write its own record.
void bmp_cache_run(const u8* data, size_t size) {
  ByteReader in(data, size);
  BmpRes set;
  if (!set.read_cache(in)) {
    if (set.size() != 0 || set.is_loaded()) std::abort();  // a refused cache leaves the set empty
    return;
  }
  // Records are numbered from 1, so the last one is size() itself.
  for (i32 i = 1; i <= set.size(); ++i) {
    const BmpImage* image = set.record(i);
    // Names are looked up and drawn as C strings.
    if (!image || strnlen(image->name, BmpImage::kNameSize) == BmpImage::kNameSize ||
        strnlen(image->texture, BmpImage::kTextureSize) == BmpImage::kTextureSize)
      std::abort();
    set.find(image->name);
  }
  ByteWriter out;
  set.write_cache(out);
  BmpRes again;
  ByteReader back(out.bytes().data(), out.bytes().size());
  if (!again.read_cache(back) || again.size() != set.size()) std::abort();
  kvfuzz::reached();
}

BmpImage image(const char* name, const char* texture, i16 left, i16 top, i16 right, i16 bottom, i16 rotation) {
  // Zeroing first matters: each copy below stops one byte short of its field, so even an overlong
  // text keeps a terminator.
  BmpImage b{};
  std::strncpy(b.name, name, BmpImage::kNameSize - 1);
  std::strncpy(b.texture, texture, BmpImage::kTextureSize - 1);
  b.left = left;
  b.top = top;
  b.right = right;
  b.bottom = bottom;
  b.rotation = rotation;
  // Both edges are inclusive, so 0 to 63 gives a width of 64, and the -1 edges of FRAME give 1.
  b.width = i16(right - left + 1);
  b.height = i16(bottom - top + 1);
  return b;
}

kvfuzz::Bytes cache(const std::vector<BmpImage>& images) {
  ByteWriter w;
  w.put_u8(1);
  w.put_i32(i32(images.size()));
  w.put_u32(0);
  for (const BmpImage& b : images) b.write(w);
  return w.take();
}

void bmp_cache_seeds(kvfuzz::Seeds& out) {
  out.push_back({"empty.bin", cache({})});
  out.push_back({"buttons.bin", cache({image("OK", "INTERFACE\\BUTTONS.TGA", 0, 0, 63, 31, 0),
                                       image("CANCEL", "INTERFACE\\BUTTONS.TGA", 64, 0, 127, 31, 1),
                                       image("FRAME", "INTERFACE\\FRAME.TGA", -1, -1, -1, -1, 3)})});
}

const int bmp_cache_registered = kvfuzz::add_target({"bmp_cache", bmp_cache_run, bmp_cache_seeds, nullptr});

}  // namespace
