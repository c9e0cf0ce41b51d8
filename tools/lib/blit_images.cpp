/*
 * Builds image blocks in memory, each starting from the same checked four-byte size header and
 * then appending pixel data in its own encoding. Sizes, pixel counts or codes that do not fit
 * throw std::invalid_argument.
 */
#include "lib/blit_images.h"

#include <stdexcept>

#include "platform/bytes.h"

namespace kvtools {

namespace {

std::vector<u8> header(int w, int h, size_t count, size_t given) {
  if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) throw std::invalid_argument("image size out of range");
  if (given != count) throw std::invalid_argument("pixel count does not match the image size");
  std::vector<u8> out(4);
  le::put(out.data(), u16(w));
  le::put(out.data() + 2, u16(h));
  return out;
}

}  // namespace

std::vector<u8> image8(int w, int h, const std::vector<u8>& indices) {
  std::vector<u8> out = header(w, h, size_t(w) * h, indices.size());
  out.insert(out.end(), indices.begin(), indices.end());
  return out;
}

std::vector<u8> pack_image(int w, int h, const std::vector<int>& codes) {
  std::vector<u8> out = header(w, h, size_t(w) * h, codes.size());
  size_t run = 0;
  auto flush = [&] {
    while (run > 0) {
      size_t n = run > 255 ? 255 : run;
      // Short runs take one byte: 1 gives 255 and 7 gives 249. Longer ones take two, so a run of
      // 300 becomes 248 255 248 45.
      if (n <= 7) {
        out.push_back(u8(256 - n));
      } else {
        out.push_back(248);
        out.push_back(u8(n));
      }
      run -= n;
    }
  };
  for (int c : codes) {
    if (c == kPackedSkip) {
      ++run;
      continue;
    }
    if (c < 0 || c > 247) throw std::invalid_argument("packed code out of range");
    // Pending skips must go out before this code, or the code would land too early in the image.
    flush();
    out.push_back(u8(c));
  }
  // Skipped positions at the end of the image are written too, so the stream accounts for every
  // position.
  flush();
  return out;
}

std::vector<u8> mask_image(int w, int h, const std::vector<bool>& bits) {
  std::vector<u8> out = header(w, h, size_t(w) * h, bits.size());
  // Bits run on across rows without padding and round up to whole bytes: in a mask 5 wide, the
  // first pixel of row 1 is bit 5 of byte 0.
  out.resize(4 + (bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[4 + i / 8] |= u8(1u << (i % 8));
  return out;
}

std::vector<u8> image16(int w, int h, const std::vector<u16>& pixels) {
  std::vector<u8> out = header(w, h, size_t(w) * h, pixels.size());
  out.resize(4 + pixels.size() * 2);
  for (size_t i = 0; i < pixels.size(); ++i) le::put(out.data() + 4 + i * 2, pixels[i]);
  return out;
}

}  // namespace kvtools
