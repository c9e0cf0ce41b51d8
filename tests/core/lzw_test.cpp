/*
 * Checks an LZW coder both by round trips and code by code, so a format error shared by compress
 * and expand would still show. CodeWriter packs chosen codes into bytes for expand, and codes_of
 * unpacks what compress wrote; both start at 9 bits and follow the same width changes. The last
 * two tests go through files and packs, and move the current folder around the pack calls. One Lzw
 * object handles several streams in a row, so each call has to start with a fresh dictionary.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "core/lzw.h"
#include "core/mem.h"
#include "support/test_support.h"

namespace {

using B = std::vector<u8>;

// Runs compress twice: with no destination it only returns the length in bits, which sizes the
// buffer for the second call. Both calls must give the same count. Bits round up to whole bytes,
// so 18 bits need (18 + 7) / 8 = 3.
B compress(Lzw& lzw, const B& in) {
  i64 bits = lzw.compress(in.data(), u32(in.size()), nullptr, 0);
  B out(size_t((bits + 7) / 8));
  EXPECT_EQ(lzw.compress(in.data(), u32(in.size()), out.data(), u32(out.size())), bits);
  return out;
}

B expand(Lzw& lzw, const B& in) {
  i32 n = lzw.expand(in.data(), u32(in.size()), nullptr, 0);
  // A refused stream gives a negative count, which as a size_t would ask for a huge buffer. The
  // single byte 0xEE stands for failure and equals none of the outputs the tests expect.
  if (n < 0) return {0xEE};
  B out(static_cast<size_t>(n));
  EXPECT_EQ(lzw.expand(in.data(), u32(in.size()), out.data(), u32(n)), n);
  return out;
}

// Codes packed least significant bit first with the width changes they ask for.
struct CodeWriter {
  B bytes;
  u32 bits = 0, width = 9;
  void put(u32 code) {
    for (u32 i = 0; i < width; ++i, ++bits) {
      // The buffer grows by a zero byte whenever the next bit falls past its end, so only the one
      // bits need setting.
      if (bits / 8 >= bytes.size()) bytes.push_back(0);
      if (code >> i & 1) bytes[bits / 8] |= u8(1 << (bits % 8));
    }
    // The width changes after the code asking for it has been written, so 257 itself still goes
    // out in the old width.
    if (code == Lzw::kWiden) ++width;
    if (code == Lzw::kReset) width = 9;
  }
};

// The codes of a stream, read back with the widths it asks for.
std::vector<u32> codes_of(const B& s) {
  std::vector<u32> codes;
  u32 pos = 0, width = 9;
  // Stops when less than one whole code is left; the end code also stops it, so padding bits are
  // not taken for codes.
  while (pos + width <= s.size() * 8) {
    u32 c = 0;
    for (u32 i = 0; i < width; ++i, ++pos) c |= u32(s[pos / 8] >> (pos % 8) & 1) << i;
    codes.push_back(c);
    if (c == Lzw::kEnd) break;
    if (c == Lzw::kWiden) ++width;
    if (c == Lzw::kReset) width = 9;
  }
  return codes;
}

}  // namespace

TEST(Lzw, SmallStreams) {
  Lzw lzw;
  B empty = compress(lzw, {});
  // 18 bits make three bytes, of which codes_of reads just the first 9 bits: they hold the end
  // code.
  EXPECT_EQ(lzw.compress(nullptr, 0, nullptr, 0), 18);
  EXPECT_EQ(empty.size(), 3u);
  EXPECT_EQ(codes_of(empty), (std::vector<u32>{256}));
  EXPECT_EQ(expand(lzw, empty), B{});
  EXPECT_TRUE(lzw.ended());

  B one = compress(lzw, {0x41});
  EXPECT_EQ(codes_of(one), (std::vector<u32>{65, 256}));
  EXPECT_EQ(expand(lzw, one), B{0x41});
}

TEST(Lzw, CodeOfTheStringBeingDefined) {
  // X, Y, then 259 (XY) and 261, which is the next free code itself: XYX.
  CodeWriter w;
  // After X and Y, 259 is XY. Reading 259 defines 260 as YX, and 261 then arrives before its entry
  // is complete: expand must build it from the previous string plus that string's own first byte,
  // XY + X. The output is X, Y, XY, XYX.
  for (u32 c : {88u, 89u, 259u, 261u, 256u}) w.put(c);
  Lzw lzw;
  B out = expand(lzw, w.bytes);
  EXPECT_EQ(std::string(out.begin(), out.end()), "XYXYXYX");

  B xy;
  // Alternating bytes make the compressor itself produce such codes.
  for (int i = 0; i < 1001; ++i) xy.push_back(i % 2 ? 'Y' : 'X');
  EXPECT_EQ(expand(lzw, compress(lzw, xy)), xy);
}

TEST(Lzw, WidthChangesAndDictionaryReset) {
  Lzw lzw;
  // One byte repeated: runs grow by one each code, so 300 codes need 45,000 bytes.
  B same(45150, 'a');
  B s = compress(lzw, same);
  std::vector<u32> codes = codes_of(s);
  auto widen = std::find(codes.begin(), codes.end(), u32(Lzw::kWiden));
  ASSERT_NE(widen, codes.end());
  // Each code written adds one entry, starting at 259, so 253 codes bring the next free one to
  // 512, which 9 bits cannot hold.
  EXPECT_EQ(widen - codes.begin(), 512 - 259);  // right after the code that made 512 the next free
  // The last item is the end code, so this is the last data code. 1 + 2 + ... + 300 = 45,150, so
  // it stands for a run of 300; a run of 2 is code 259, hence a run of 300 is 557.
  EXPECT_GT(*std::prev(codes.end(), 2), 511u);  // a later code read with 10 bits
  EXPECT_EQ(expand(lzw, s), same);

  // Random data fills the dictionary: 258 with 15-bit codes, then 9 bits again.
  std::mt19937 rng(1);
  B random(120000);
  for (u8& b : random) b = u8(rng());
  s = compress(lzw, random);
  codes = codes_of(s);
  auto reset = std::find(codes.begin(), codes.end(), u32(Lzw::kReset));
  ASSERT_NE(reset, codes.end());
  // Six widenings lead from 9 to 15 bits.
  EXPECT_EQ(std::count(codes.begin(), reset, u32(Lzw::kWiden)), 6);
  // Leaving out the six width codes, 32,509 data codes come before the reset, which take the next
  // free code from 259 to 32768, the first that 15 bits cannot hold.
  EXPECT_EQ(reset - codes.begin() - 6, 32768 - 259);
  EXPECT_EQ(expand(lzw, s), random);

  // Mixed data with repeats round-trips too.
  B mixed;
  // About one byte in seven is random; the others repeat a value for 13 positions, so long matches
  // keep being broken.
  for (int i = 0; i < 200000; ++i) mixed.push_back(u8(rng() % 7 == 0 ? rng() : (i / 13) % 31));
  EXPECT_EQ(expand(lzw, compress(lzw, mixed)), mixed);
}

TEST(Lzw, DamagedStreamsAreRefused) {
  Lzw lzw;
  auto stream = [](std::initializer_list<u32> codes) {
    CodeWriter w;
    for (u32 c : codes) w.put(c);
    return w.bytes;
  };
  B out(100);
  // Each stream breaks one rule. In the third, six 257s reach 15 bits and the seventh asks for
  // more. In the last, 257 stands where the first code after a reset has to be a plain byte.
  struct Case {
    B s;
    const char* what;
  } cases[] = {
      {stream({65, 300, 256}), "code beyond the next free one"},
      {stream({300, 256}), "first code not a byte"},
      {stream({65, 257, 257, 257, 257, 257, 257, 257, 256}), "width past 15 bits"},
      {stream({65, 257, 258, 257, 256}), "258 is neither a byte after a reset"},
  };
  for (const Case& c : cases) EXPECT_EQ(lzw.expand(c.s.data(), u32(c.s.size()), out.data(), 100), -1) << c.what;
  B fine = stream({65, 66, 259, 256});
  // 65, 66, 259 decode to A, B, AB: four bytes, an exact fit here and one too many for the next
  // call.
  EXPECT_EQ(lzw.expand(fine.data(), u32(fine.size()), out.data(), 4), 4);
  EXPECT_EQ(lzw.expand(fine.data(), u32(fine.size()), out.data(), 3), -1);  // output past the destination
  B cut = stream({65, 66});                                                 // no end code
  // Running out of input is no error: the decoded bytes count, and ended() tells the caller that
  // the end code was missing.
  EXPECT_EQ(lzw.expand(cut.data(), u32(cut.size()), out.data(), 100), 2);
  EXPECT_FALSE(lzw.ended());
}

TEST(Lzw, Files) {
  namespace fs = std::filesystem;
  std::string dir = kvtest::fresh_dir("lzw_files");
  B data;
  for (int i = 0; i < 5000; ++i) data.push_back(u8(i * 7 % 251));
  kvtest::write_file(dir + "/Game1.sav", data);
  Lzw lzw;
  // The name differs in case from the file written above, so the lookup has to ignore case.
  ASSERT_EQ(lzw.compress_file((dir + "/GAME1.SAV").c_str()), 1);
  B packed = kvtest::read_file(dir + "/GAME1.SAV.lzw");
  ASSERT_FALSE(packed.empty());

  // X.SAV.LZW gives X.SAV; X.SAV is replaced by its decoded content.
  fs::remove(dir + "/Game1.sav");
  // With the source removed, the content read next can only come from the expansion.
  EXPECT_EQ(lzw.expand_file((dir + "/Game1.sav.lzw").c_str()), 1);
  EXPECT_EQ(kvtest::read_file(dir + "/Game1.sav"), data);
  kvtest::write_file(dir + "/GAME2.SAV", packed);
  EXPECT_EQ(lzw.expand_file((dir + "/GAME2.SAV").c_str()), 1);
  EXPECT_EQ(kvtest::read_file(dir + "/GAME2.SAV"), data);

  // A stream cut short (no end code) gives what it holds.
  B cut(packed.begin(), packed.begin() + long(packed.size() / 2));
  kvtest::write_file(dir + "/GAME3.SAV", cut);
  EXPECT_EQ(lzw.expand_file((dir + "/GAME3.SAV").c_str()), 1);
  B head = kvtest::read_file(dir + "/GAME3.SAV");
  ASSERT_GT(head.size(), 1000u);
  ASSERT_LT(head.size(), data.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
  // A damaged stream leaves the file as it was.
  CodeWriter w;
  for (u32 c : {65u, 300u, 256u}) w.put(c);  // a code beyond the next free one
  B damaged = w.bytes;
  kvtest::write_file(dir + "/GAME4.SAV", damaged);
  EXPECT_EQ(lzw.expand_file((dir + "/GAME4.SAV").c_str()), 0);
  EXPECT_EQ(kvtest::read_file(dir + "/GAME4.SAV"), damaged);
  EXPECT_EQ(lzw.expand_file((dir + "/MISSING.SAV").c_str()), 0);

  kvtest::write_file(dir + "/EMPTY.DAT", {});
  kvtest::write_file(dir + "/x.lzw", data);
  kvtest::write_file(dir + "/Compress.EXE", data);
  // In turn: the folder itself, an empty file, a name that already ends in .lzw, Compress.EXE and
  // a missing file. The third and fourth hold good data, so only their names can cause the
  // refusal.
  for (const char* refused : {"", "/EMPTY.DAT", "/x.lzw", "/Compress.EXE", "/NONE.DAT"})
    EXPECT_EQ(lzw.compress_file((dir + refused).c_str()), 0) << refused;
}

TEST(Lzw, FolderPacks) {
  namespace fs = std::filesystem;
  std::string src = kvtest::fresh_dir("lzw_pack_src");
  kvtest::write_text(src + "/A.TXT", "alpha alpha alpha");
  kvtest::write_text(src + "/SUB/DEEP/B.TXT", std::string(3000, 'b'));
  kvtest::write_text(src + "/SUB/C.DAT", "c");
  fs::path here = fs::current_path();
  Lzw lzw;
  // The pack calls take names relative to the current folder, which belongs to the whole process;
  // it is put back so that later tests start where they expect.
  fs::current_path(src);
  ASSERT_EQ(lzw.pack_folder("ALL.PAK"), 1);
  EXPECT_EQ(lzw.entry_count(), 3u);
  testing::internal::CaptureStdout();
  ASSERT_EQ(lzw.compress_folder("TABLE.DAT"), 1);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("SUB\\DEEP\\B.TXT compressed\n"), std::string::npos);
  EXPECT_NE(printed.find("A.TXT compressed\n"), std::string::npos);
  EXPECT_TRUE(fs::exists("SUB/C.DAT.lzw"));
  B table = kvtest::read_file(src + "/TABLE.DAT");
  // A 4-byte head, then one entry per file: the three sources and ALL.PAK.
  EXPECT_EQ(table.size(), 4 + 4 * Lzw::kPackEntrySize);  // ALL.PAK was packed as well

  std::string dst = kvtest::fresh_dir("lzw_pack_dst");
  // Only the pack is copied, so the files compared below must have been unpacked from it.
  fs::copy_file(src + "/ALL.PAK", dst + "/ALL.PAK");
  fs::current_path(dst);
  EXPECT_EQ(lzw.unpack("ALL.PAK"), 1);
  fs::current_path(here);
  EXPECT_EQ(kvtest::read_file(dst + "/A.TXT"), kvtest::read_file(src + "/A.TXT"));
  EXPECT_EQ(kvtest::read_file(dst + "/SUB/DEEP/B.TXT"), kvtest::read_file(src + "/SUB/DEEP/B.TXT"));
  EXPECT_EQ(kvtest::read_file(dst + "/SUB/C.DAT"), B{'c'});

  // Entries naming places outside the folder, or past the pack, are refused.
  B pack = kvtest::read_file(src + "/ALL.PAK");
  // The forms cover a parent folder, a rooted path, a drive, and a path that goes down one level
  // and up two, ending outside although it starts inside.
  for (const char* folder : {"..\\", "\\tmp\\", "C:\\", "SUB\\..\\..\\"}) {
    B bad = pack;
    // The first entry's folder field takes 100 bytes after the 4-byte head. Clearing it first
    // leaves the shorter name terminated.
    std::fill(bad.begin() + 4, bad.begin() + 104, 0);
    std::copy(folder, folder + std::strlen(folder), bad.begin() + 4);
    kvtest::write_file(dst + "/BAD.PAK", bad);
    fs::current_path(dst);
    EXPECT_EQ(lzw.unpack("BAD.PAK"), 0) << folder;
    fs::current_path(here);
  }
  B bad = pack;
  bad[4 + 154] = 0xFF;  // the first entry's size runs past the pack
  // With the low byte first, the size becomes at least 0x7F0000FF, about 2.1 billion, while the
  // top bit stays clear, so it is also huge as a signed number.
  bad[4 + 157] = 0x7F;
  kvtest::write_file(dst + "/BAD.PAK", bad);
  fs::current_path(dst);
  EXPECT_EQ(lzw.unpack("BAD.PAK"), 0);
  fs::current_path(here);
}
