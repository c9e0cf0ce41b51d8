// LZW streams (compressed saved games): counting, decoding, and the whole
// file expanded in place.
#include <vector>

#include "core/lzw.h"
#include "fuzz_target.h"

namespace {

// Expands the input twice in memory: a call without a buffer gives the decoded length, or a
// negative value on failure, and a second call fills a buffer of that size. The same bytes then go
// through a file for the in-place expansion.
void lzw_run(const u8* data, size_t size) {
  Lzw lzw;
  i32 n = lzw.expand(data, u32(size), nullptr, 0);
  if (n >= 0) {
    // The spare byte keeps the pointer non-null when n is 0, since a null buffer asks for the
    // length alone.
    std::vector<u8> out(size_t(n) + 1);
    lzw.expand(data, u32(size), out.data(), u32(n));
    kvfuzz::reached();
  }
  kvfuzz::write_input("GAME.SAV.LZW", data, size);
  lzw.expand_file("GAME.SAV.LZW");
}

void lzw_seeds(kvfuzz::Seeds& out) {
  Lzw lzw;
  auto pack = [&](const std::string& text) {
    const u8* src = reinterpret_cast<const u8*>(text.data());
    i64 bits = lzw.compress(src, u32(text.size()), nullptr, 0);
    // The count is in bits, so it rounds up: 9 bits take (9 + 7) / 8 = 2 bytes.
    kvfuzz::Bytes bytes(size_t((bits + 7) / 8));
    lzw.compress(src, u32(text.size()), bytes.data(), u32(bytes.size()));
    return bytes;
  };
  out.push_back({"empty.lzw", pack("")});
  out.push_back({"xyxy.lzw", pack("XYXYXYXYXYXYXYXYXYXYX")});
  out.push_back({"words.lzw", pack(std::string(700, 'a') + "the restaurant opens at noon, the restaurant closes")});
  // Past 511 codes the codes widen.
  std::string mixed;
  for (int i = 0; i < 3000; ++i) mixed += char('a' + (i * i) % 23);
  out.push_back({"widen.lzw", pack(mixed)});
}

const int lzw_registered = kvfuzz::add_target({"lzw", lzw_run, lzw_seeds, nullptr});

}  // namespace
