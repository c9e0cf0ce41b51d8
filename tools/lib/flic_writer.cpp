/*
 * Encodes 8-bit pictures and palettes as FLIC chunks and assembles them into an animation. Each
 * chunk builder returns a finished chunk; the caller groups chunks by frame and passes them to
 * FlicWriter, which appends them to its body in the order given. A delta holds only differences,
 * so it gives the right picture only when played on top of exactly the `before` it was made from.
 * FlicWriter::bytes puts the header in front without changing the writer, and save stores that
 * result.
 */
#include "lib/flic_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "lib/res_writer.h"
#include "platform/bytes.h"

namespace kvtools {

namespace {

// Overwrites four bytes already in the buffer, for sizes that are known only once the rest has
// been appended.
void set32(Bytes& b, size_t at, std::uint32_t v) { le::put(b.data() + at, u32(v)); }

void check_picture(const Bytes& pixels, int width, int height) {
  // Negative sizes are ruled out before the casts, and the product is taken in size_t so that it
  // does not overflow int.
  if (width < 0 || height < 0 || pixels.size() != size_t(width) * size_t(height))
    throw std::runtime_error("picture size does not match width * height");
}

// Packets of one line for the byte delta: skip, then copies or runs of at
// most 127 bytes. Returns the packet count.
int line_packets(const unsigned char* before, const unsigned char* after, int width, Bytes& out) {
  // Before 5 5 5 5 5 5 and after 5 5 9 9 9 7 give two packets: 2 253 9 (skip two, repeat 9 three
  // times) and 0 1 7 (skip none, copy one). Unchanged pixels at the end of the line need no
  // packet.
  int packets = 0;
  int x = 0;
  while (x < width) {
    int skip = 0;
    while (x < width && before[x] == after[x]) ++x, ++skip;
    if (x >= width) break;
    // x has already passed the stretch; this only splits its length over bytes. A skip of 300
    // becomes an empty packet of 255 and a remainder of 45.
    while (skip > 255) {  // a long unchanged stretch: empty copies move on
      out.push_back(255);
      out.push_back(0);
      skip -= 255;
      ++packets;
    }
    int run = 1;
    while (x + run < width && run < 127 && after[x + run] == after[x]) ++run;
    out.push_back(static_cast<unsigned char>(skip));
    // Shorter runs save nothing over a copy. The run looks only at the new line, so it may also
    // cover pixels that did not change.
    if (run >= 3) {
      out.push_back(static_cast<unsigned char>(-run & 0xFF));
      out.push_back(after[x]);
      x += run;
    } else {
      // The pixel at x is known to differ, so the copy takes at least one byte and the loop
      // advances.
      int n = 0;
      while (x + n < width && n < 127 && before[x + n] != after[x + n]) ++n;
      out.push_back(static_cast<unsigned char>(n));
      out.insert(out.end(), after + x, after + x + n);
      x += n;
    }
    ++packets;
  }
  return packets;
}

}  // namespace

Bytes flic_chunk(std::uint16_t type, const Bytes& data) {
  Bytes b;
  // The stored size counts its own four bytes and the two of the type.
  put_u32(b, std::uint32_t(data.size() + 6));
  put_u16(b, type);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes flic_colour_packets(std::uint16_t type, const std::vector<std::pair<int, Bytes>>& packets) {
  Bytes d;
  put_u16(d, unsigned(packets.size()));
  for (const auto& [skip, rgb] : packets) {
    if (rgb.empty() || rgb.size() % 3 || rgb.size() > 768 || skip < 0 || skip > 255)
      throw std::runtime_error("bad colour packet");
    d.push_back(static_cast<unsigned char>(skip));
    d.push_back(static_cast<unsigned char>((rgb.size() / 3) & 0xFF));  // 256 is stored as 0
    for (unsigned char v : rgb) {
      if (v > 63) throw std::runtime_error("palette values are 0 to 63");
      // Colour 256 stores 8-bit values, so 63 becomes 252.
      d.push_back(type == kFlicColour256 ? static_cast<unsigned char>(v << 2) : v);
    }
  }
  return flic_chunk(type, d);
}

Bytes flic_colour_packet(std::uint16_t type, int skip, const Bytes& rgb) {
  return flic_colour_packets(type, {{skip, rgb}});
}

Bytes flic_colour256(const Bytes& palette) { return flic_colour_packet(kFlicColour256, 0, palette); }
Bytes flic_colour64(const Bytes& palette) { return flic_colour_packet(kFlicColour64, 0, palette); }
Bytes flic_black() { return flic_chunk(kFlicBlack, {}); }

Bytes flic_copy(const Bytes& pixels) { return flic_chunk(kFlicCopy, pixels); }

Bytes flic_byte_run(const Bytes& pixels, int width, int height) {
  check_picture(pixels, width, height);
  Bytes d;
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = pixels.data() + size_t(y) * size_t(width);
    Bytes packets;
    int count = 0;
    int x = 0;
    while (x < width) {
      int run = 1;
      while (x + run < width && run < 127 && line[x + run] == line[x]) ++run;
      if (run >= 2) {
        packets.push_back(static_cast<unsigned char>(run));
        packets.push_back(line[x]);
        x += run;
      } else {
        // The copy stops before two equal neighbours, so that they start the next packet as a run.
        int n = 1;
        while (x + n < width && n < 127 && !(x + n + 1 < width && line[x + n] == line[x + n + 1])) ++n;
        packets.push_back(static_cast<unsigned char>(-n & 0xFF));
        packets.insert(packets.end(), line + x, line + x + n);
        x += n;
      }
      ++count;
    }
    if (count > 255) throw std::runtime_error("a line needs more than 255 byte-run packets");
    d.push_back(static_cast<unsigned char>(count));
    d.insert(d.end(), packets.begin(), packets.end());
  }
  // Pads to an even length; the pad byte is included in the chunk size.
  if (d.size() % 2) d.push_back(0);
  return flic_chunk(kFlicByteRun, d);
}

Bytes flic_byte_delta(const Bytes& before, const Bytes& after, int width, int height) {
  check_picture(before, width, height);
  check_picture(after, width, height);
  // Unchanged lines at the top and bottom are trimmed, and only the band between them is encoded.
  int first = 0, last = height - 1;
  auto same = [&](int y) {
    return std::equal(before.begin() + y * width, before.begin() + (y + 1) * width, after.begin() + y * width);
  };
  while (first < height && same(first)) ++first;
  while (last >= first && same(last)) --last;
  Bytes d;
  // Equal pictures still give a well-formed chunk, with zero lines.
  if (first > last) {
    put_u16(d, 0);
    put_u16(d, 0);
    return flic_chunk(kFlicByteDelta, d);
  }
  put_u16(d, unsigned(first));
  put_u16(d, unsigned(last - first + 1));
  for (int y = first; y <= last; ++y) {
    Bytes packets;
    // An unchanged line inside the band gets a packet count of 0, which keeps the following lines
    // in place.
    int n = line_packets(before.data() + y * width, after.data() + y * width, width, packets);
    if (n > 255) throw std::runtime_error("a line needs more than 255 delta packets");
    d.push_back(static_cast<unsigned char>(n));
    d.insert(d.end(), packets.begin(), packets.end());
  }
  if (d.size() % 2) d.push_back(0);
  return flic_chunk(kFlicByteDelta, d);
}

Bytes flic_word_delta(const Bytes& before, const Bytes& after, int width, int height) {
  check_picture(before, width, height);
  check_picture(after, width, height);
  if (width % 2) throw std::runtime_error("the word delta needs an even width");
  Bytes d;
  put_u16(d, 0);  // line count, set below
  int lines = 0, skip = 0;
  int pairs = width / 2;
  for (int y = 0; y < height; ++y) {
    const unsigned char* b = before.data() + y * width;
    const unsigned char* a = after.data() + y * width;
    if (std::equal(b, b + width, a)) {
      ++skip;
      continue;
    }
    // Unchanged lines are stored as one negative word before the next changed line: three give
    // 0xFFFD. Those after the last changed line are left out, and skipped lines are not part of
    // the line count.
    if (skip) {
      put_u16(d, unsigned(-skip & 0xFFFF));
      skip = 0;
    }
    Bytes packets;
    int count = 0, p = 0;
    while (p < pairs) {
      int gap = 0;
      while (p < pairs && a[2 * p] == b[2 * p] && a[2 * p + 1] == b[2 * p + 1]) ++p, ++gap;
      if (p >= pairs) break;
      // The gap is counted in pairs but stored in bytes, and 254 is the largest even value that
      // fits. A gap of 200 pairs becomes 254 with an empty copy, then 146.
      while (gap * 2 > 255) {  // long unchanged stretch: empty copies move on
        packets.push_back(254);
        packets.push_back(0);
        gap -= 127;
        ++count;
      }
      int run = 1;
      while (p + run < pairs && run < 127 && a[2 * (p + run)] == a[2 * p] && a[2 * (p + run) + 1] == a[2 * p + 1])
        ++run;
      packets.push_back(static_cast<unsigned char>(gap * 2));
      // Two equal pairs already pay off, as a run stores one pair where a copy stores both. Counts
      // are in pairs, with the same signs as in the byte delta.
      if (run >= 2) {
        packets.push_back(static_cast<unsigned char>(-run & 0xFF));
        packets.push_back(a[2 * p]);
        packets.push_back(a[2 * p + 1]);
        p += run;
      } else {
        int n = 0;
        while (p + n < pairs && n < 127 &&
               !(a[2 * (p + n)] == b[2 * (p + n)] && a[2 * (p + n) + 1] == b[2 * (p + n) + 1]))
          ++n;
        packets.push_back(static_cast<unsigned char>(n));
        packets.insert(packets.end(), a + 2 * p, a + 2 * (p + n));
        p += n;
      }
      ++count;
    }
    put_u16(d, unsigned(count));
    d.insert(d.end(), packets.begin(), packets.end());
    ++lines;
  }
  le::put(d.data(), u16(lines));
  return flic_chunk(kFlicWordDelta, d);
}

FlicWriter::FlicWriter(int width, int height, int depth, std::uint16_t magic)
    : width_(width), height_(height), depth_(depth), magic_(magic) {}

void FlicWriter::add_frame(const std::vector<Bytes>& chunks) {
  Bytes f;
  // The size is a placeholder until the chunks are in; it covers the 16-byte frame header as well.
  put_u32(f, 0);
  put_u16(f, 0xF1FA);
  put_u16(f, unsigned(chunks.size()));
  f.insert(f.end(), 8, 0);
  for (const Bytes& c : chunks) f.insert(f.end(), c.begin(), c.end());
  set32(f, 0, std::uint32_t(f.size()));
  body_.insert(body_.end(), f.begin(), f.end());
  ++blocks_;
}

void FlicWriter::add_block(std::uint16_t type, const Bytes& data) {
  Bytes f;
  put_u32(f, std::uint32_t(data.size() + 6));
  put_u16(f, type);
  f.insert(f.end(), data.begin(), data.end());
  body_.insert(body_.end(), f.begin(), f.end());
  // These blocks count towards the header's default frame count too; set_frame_count is there for
  // when they should not.
  ++blocks_;
}

Bytes FlicWriter::bytes() const {
  Bytes h;
  put_u32(h, 0);
  put_u16(h, magic_);
  // A negative value means no override, so a count set to 0 is written as 0.
  put_u16(h, unsigned(frame_count_ >= 0 ? frame_count_ : blocks_));
  put_u16(h, unsigned(width_));
  put_u16(h, unsigned(height_));
  put_u16(h, unsigned(depth_));
  put_u16(h, 0);   // flags
  put_u32(h, 70);  // speed
  // Fills the rest of the 128-byte header with zeros before the body follows.
  h.resize(128, 0);
  h.insert(h.end(), body_.begin(), body_.end());
  set32(h, 0, std::uint32_t(h.size()));
  return h;
}

void FlicWriter::save(const std::string& host_path) const {
  Bytes b = bytes();
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  // A file that could not be opened is caught here as well, because the stream stays in its failed
  // state through the write.
  if (!out) throw std::runtime_error("cannot write " + host_path);
}

}  // namespace kvtools
