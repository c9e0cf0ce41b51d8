/*
 * Builds small FLIC animations in memory, decodes them frame by frame and compares pixels and
 * palettes with the source pictures. Both the player class and the TF functions it shares error
 * messages with are tested. Buffers have to be allocated before the first decode through the TF
 * functions; the player is ready after opening. Since delta frames store changes, each one is
 * written against the picture shown before it. Further tests cover seeking, looping, damaged data,
 * files read from an offset and, where available, real samples.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/flic.h"
#include "core/flic_player.h"
#include "core/mem.h"
#include "lib/flic_writer.h"
#include "platform/file_io.h"
#include "support/test_support.h"

namespace {

using kvtools::Bytes;

std::vector<std::string> g_errors;
void record_error(const char* m) { g_errors.push_back(m); }

// Records error messages for each test. All animations are deleted afterwards, so a test may leave
// its own open, and the recorder is removed last so that it still catches errors during deletion.
class FlicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    TFError_SetFunction(record_error);
  }
  void TearDown() override {
    TFAnimation_DeleteAll();
    TFError_SetFunction(nullptr);
  }
};

constexpr int W = 20, H = 6;

// The same seed gives the same picture. About a third of the pixels are random and the rest come
// in groups of five equal values, so encoders meet both runs and single pixels.
Bytes picture(unsigned seed) {
  std::mt19937 rng(seed);
  Bytes p(W * H);
  for (size_t i = 0; i < p.size(); ++i) p[i] = u8(rng() % 3 == 0 ? rng() : (i / 5) * seed);
  return p;
}

// Values stay below 64, so one palette suits both kinds of colour chunk.
Bytes palette(int shift) {
  Bytes pal(768);
  for (int i = 0; i < 768; ++i) pal[size_t(i)] = u8((i + shift) % 64);
  return pal;
}

Bytes frame_pixels(const FlicPlayer& p) { return Bytes(p.pixels(), p.pixels() + W * H); }

}  // namespace

TEST_F(FlicTest, DecodesEveryChunkKind) {
  Bytes a = picture(1), b = picture(2), c = picture(3), d = picture(4);
  Bytes b_sparse = a;
  b_sparse[5] = 99;
  b_sparse[W * 3 + 7] = 98;
  kvtools::FlicWriter w(W, H);
  w.add_frame({kvtools::flic_colour256(palette(0)), kvtools::flic_byte_run(a, W, H)});
  w.add_frame({kvtools::flic_byte_delta(a, b, W, H)});
  // A delta between equal pictures: a frame without changes must decode and leave the picture as
  // it is.
  w.add_frame({kvtools::flic_byte_delta(b, b, W, H)});
  w.add_frame({kvtools::flic_word_delta(b, c, W, H), kvtools::flic_colour64(palette(5))});
  w.add_frame({kvtools::flic_black()});
  w.add_frame({kvtools::flic_copy(d), kvtools::flic_chunk(18, Bytes(10, 1))});  // unknown chunks are passed over
  // Written against d, because that is the picture on screen after the frame before.
  w.add_frame({kvtools::flic_word_delta(d, b_sparse, W, H)});
  Bytes file = w.bytes();

  FlicPlayer p;
  ASSERT_EQ(p.open_mem(file.data(), u32(file.size())), 1);
  EXPECT_EQ(p.width(), W);
  EXPECT_EQ(p.info().frames, 7);
  const Bytes expected[] = {a, b, b, c, Bytes(W * H, 0), d, b_sparse};
  for (const Bytes& e : expected) {
    ASSERT_TRUE(p.next_frame()) << (g_errors.empty() ? "" : g_errors.back());
    EXPECT_EQ(frame_pixels(p), e);
    // Compares addresses to tell which frame this is. Comparing contents would not do, since b is
    // expected twice.
    if (&e == &expected[0]) {
      EXPECT_EQ(Bytes(p.palette(), p.palette() + 768), palette(0));
    }
    if (&e == &expected[3]) {
      EXPECT_EQ(Bytes(p.palette(), p.palette() + 768), palette(5));
    }
  }
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(FlicTest, FramesLoopingAndSeeking) {
  kvtools::FlicWriter w(W, H);
  w.add_block(0xF100, Bytes(10, 7));  // a prefix block counts as a frame
  w.add_frame({kvtools::flic_colour256(palette(1)), kvtools::flic_copy(picture(1))});
  w.add_frame({kvtools::flic_copy(picture(2))});
  Bytes file = w.bytes();

  TFAnimation* a = TFAnimation_NewMem(file.data(), u32(file.size()));
  ASSERT_NE(a, nullptr);
  // Refused because no buffers exist yet. The failed call does not use up a frame, as the prefix
  // is still the first one decoded below.
  EXPECT_FALSE(TFFrame_Decode(a));
  EXPECT_EQ(g_errors.back(), "No buffers present in TFFrame_Decode()\n");
  ASSERT_TRUE(TFBuffers_Alloc(a));
  TFAnimationInfo info;
  // Filled in once, after the buffers exist. The pixels pointer then shows the picture of each
  // later decode.
  TFAnimation_GetInfo(a, &info);
  EXPECT_EQ(info.frames, 3);
  ASSERT_TRUE(TFFrame_Decode(a));  // the prefix: nothing drawn
  EXPECT_EQ(Bytes(info.pixels, info.pixels + W * H), Bytes(W * H, 0));
  ASSERT_TRUE(TFFrame_Decode(a));
  ASSERT_TRUE(TFFrame_Decode(a));
  EXPECT_EQ(Bytes(info.pixels, info.pixels + W * H), picture(2));
  EXPECT_FALSE(TFFrame_Decode(a));
  EXPECT_EQ(g_errors.back(), "End of animation in TFFrame_Decode()\n");

  TFAnimation_SetLoop(a, true);
  ASSERT_TRUE(TFFrame_Decode(a));  // the prefix again
  ASSERT_TRUE(TFFrame_Decode(a));
  EXPECT_EQ(Bytes(info.pixels, info.pixels + W * H), picture(1));

  // The prefix is frame 1, so frame 3 is the second picture. Going back to 2 works as well,
  // although frames are decoded forwards.
  ASSERT_TRUE(TFFrame_Seek(a, 3));
  EXPECT_EQ(Bytes(info.pixels, info.pixels + W * H), picture(2));
  ASSERT_TRUE(TFFrame_Seek(a, 2));
  EXPECT_EQ(Bytes(info.pixels, info.pixels + W * H), picture(1));
  // Past the last frame a looping animation never arrives: refused.
  EXPECT_FALSE(TFFrame_Seek(a, 4));
  EXPECT_EQ(g_errors.back(), "Decoding error in TFFrame_Seek()\n");
  EXPECT_TRUE(TFBuffers_Free(a));
  EXPECT_TRUE(TFAnimation_Delete(a));
}

TEST_F(FlicTest, ColourPacketOfCountZeroSetsAllEntries) {
  Bytes pal = palette(9);
  Bytes chunk = kvtools::flic_colour256(pal);
  // The chunk has a 6-byte header, a 2-byte packet count and a skip byte before this one. A count
  // of 256 does not fit a byte and is stored as 0.
  EXPECT_EQ(chunk[6 + 3], 0);  // the stored count
  kvtools::FlicWriter w(W, H);
  w.add_frame({chunk, kvtools::flic_colour_packet(kvtools::kFlicColour64, 250, Bytes{1, 2, 3})});
  Bytes file = w.bytes();
  // Static because the callback is a plain function pointer and its lambda can capture nothing. It
  // is set to 0 again below for repeated runs.
  static int calls = 0;
  FlicPlayer p;
  ASSERT_EQ(p.open_mem(file.data(), u32(file.size())), 1);
  calls = 0;
  TFAnimation* a = TFAnimation_NewMem(file.data(), u32(file.size()));
  TFAnimation_SetPaletteFunction(a, [](const u8*) { ++calls; });
  TFBuffers_Alloc(a);
  ASSERT_TRUE(TFFrame_Decode(a));
  // The frame has two colour chunks, and the function is called once for each.
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(p.next_frame());
  Bytes got(p.palette(), p.palette() + 768);
  pal[250 * 3] = 1;
  pal[250 * 3 + 1] = 2;
  pal[250 * 3 + 2] = 3;
  EXPECT_EQ(got, pal);
}

TEST_F(FlicTest, ColourPacketsSkipFromTheEndOfTheOneBefore) {
  Bytes pal = palette(3);
  kvtools::FlicWriter w(W, H);
  w.add_frame(
      {kvtools::flic_colour256(pal),
       kvtools::flic_colour_packets(kvtools::kFlicColour256, {{2, {10, 11, 12, 13, 14, 15}}, {5, {20, 21, 22}}})});
  Bytes file = w.bytes();
  FlicPlayer p;
  ASSERT_EQ(p.open_mem(file.data(), u32(file.size())), 1);
  ASSERT_TRUE(p.next_frame());
  // Entries 2 and 3, then 5 on from 4: entry 9.
  const Bytes set = {10, 11, 12, 13, 14, 15};
  // A decoder that counted the second skip from the start of the palette would change entry 5 and
  // leave 9 alone.
  std::copy(set.begin(), set.end(), pal.begin() + 2 * 3);
  pal[9 * 3] = 20, pal[9 * 3 + 1] = 21, pal[9 * 3 + 2] = 22;
  EXPECT_EQ(Bytes(p.palette(), p.palette() + 768), pal);
}

TEST_F(FlicTest, WordDeltaLiteralPairsRunsAndSkips) {
  Bytes before(W * H, 0), after = before;
  // Row 2: distinct pairs from x = 4 (written as they are), then a run.
  for (int x = 4; x < 10; ++x) after[2 * W + x] = u8(x + 1);
  for (int x = 12; x < 18; ++x) after[2 * W + x] = 7;
  // Row 3 stays unchanged between two changed rows, so the chunk also needs a skip in its middle.
  after[4 * W + 0] = 9, after[4 * W + 1] = 8;  // a pair at the start of row 4
  Bytes chunk = kvtools::flic_word_delta(before, after, W, H);
  // The first packet of row 2 holds three pairs as they are.
  ASSERT_EQ(chunk[6 + 2], u8(-2));  // two rows skipped
  ASSERT_EQ(chunk[6 + 6], 4);       // from column 4
  ASSERT_EQ(chunk[6 + 7], 3);       // three pairs written as they are
  kvtools::FlicWriter w(W, H);
  w.add_frame({kvtools::flic_copy(before)});
  w.add_frame({chunk});
  Bytes file = w.bytes();
  FlicPlayer p;
  ASSERT_EQ(p.open_mem(file.data(), u32(file.size())), 1);
  ASSERT_TRUE(p.next_frame());
  ASSERT_TRUE(p.next_frame()) << (g_errors.empty() ? "" : g_errors.back());
  EXPECT_EQ(frame_pixels(p), after);
}

TEST_F(FlicTest, CopyRect) {
  kvtools::FlicWriter w(W, H);
  Bytes pic = picture(6);
  w.add_frame({kvtools::flic_copy(pic)});
  Bytes file = w.bytes();
  FlicPlayer p;
  ASSERT_EQ(p.open_mem(file.data(), u32(file.size())), 1);
  ASSERT_TRUE(p.next_frame());
  // Both corners belong to the rectangle: x from 2 to 4 and y from 1 to 4 give 3 x 4 bytes. Giving
  // the corners the other way round must not mirror the result.
  Bytes forward(3 * 4), reverse(3 * 4, 0xEE);
  p.copy_rect(forward.data(), 2, 1, 4, 4);
  p.copy_rect(reverse.data(), 4, 4, 2, 1);
  EXPECT_EQ(forward, reverse);
  EXPECT_EQ(forward[0], pic[W * 1 + 2]);
  EXPECT_EQ(forward[11], pic[W * 4 + 4]);
  Bytes edge(4, 0xEE);
  p.copy_rect(edge.data(), W - 1, H - 1, W, H);  // outside the frame comes out as 0
  // Of the 2 x 2 pixels, one lies inside the frame. The 0xEE fill shows that the other three are
  // really written.
  EXPECT_EQ(edge, (Bytes{pic[W * H - 1], 0, 0, 0}));
}

TEST_F(FlicTest, RefusedFilesAndDamagedFrames) {
  kvtools::FlicWriter deep(W, H, 16);
  deep.add_frame({kvtools::flic_black()});
  Bytes file = deep.bytes();
  EXPECT_EQ(TFAnimation_NewMem(file.data(), u32(file.size())), nullptr);
  EXPECT_EQ(g_errors.back(), "Animation format error in TFAnimation_NewMem()\n");
  std::string dir = kvtest::fresh_dir("flic");
  kvtest::write_file(dir + "/DEEP.FLR", file);
  FlicPlayer p;
  EXPECT_EQ(p.open_file((dir + "/deep.flr").c_str()), 0);
  EXPECT_EQ(g_errors.back(), "Animation format error in TFAnimation_NewFile()\n");
  EXPECT_EQ(p.open_file((dir + "/NONE.FLR").c_str()), 0);
  EXPECT_EQ(g_errors.back(), "Error opening file in TFAnimation_NewFile()\n");
  // 100 bytes are fewer than the 128 of the file header.
  EXPECT_EQ(TFAnimation_NewMem(file.data(), 100), nullptr);
  // A frame of 65,535 x 65,535 bytes asks for 4 GiB of buffer: refused.
  kvtools::FlicWriter huge(W, H);
  huge.add_frame({kvtools::flic_black()});
  Bytes big = huge.bytes();
  big[8] = big[9] = big[10] = big[11] = 0xFF;
  EXPECT_EQ(TFAnimation_NewMem(big.data(), u32(big.size())), nullptr);
  EXPECT_EQ(g_errors.back(), "Animation format error in TFAnimation_NewMem()\n");

  Bytes a = picture(1);
  // Builds a file with a valid header and one frame around the given chunk, so the chunk data is
  // all that can be wrong.
  auto bad_frame = [&](const Bytes& chunk_data, std::uint16_t type) {
    kvtools::FlicWriter w(W, H);
    w.add_frame({kvtools::flic_chunk(type, chunk_data)});
    return w.bytes();
  };
  Bytes run_past_line = {1, 30, 5};           // line 0: one packet repeating 30 bytes of a 20-wide line
  Bytes delta_past_frame = {0, 0, 7, 0};      // first line 0, 7 lines of a 6-line frame
  // The last two bytes are the word 0xFFF0, which is -16, in a frame of 6 lines.
  Bytes word_skip_past = {1, 0, 0xF0, 0xFF};  // skip 16 lines
  Bytes short_copy(W * H - 1, 0);
  // One packet skips 200 entries and sets 100, which would reach past the 256 of the palette.
  Bytes colours_past = {1, 0, 200, 100};
  struct Case {
    Bytes file;
    const char* what;
  } cases[] = {
      {bad_frame(run_past_line, kvtools::kFlicByteRun), "byte run past the line"},
      {bad_frame(delta_past_frame, kvtools::kFlicByteDelta), "byte delta past the frame"},
      {bad_frame(word_skip_past, kvtools::kFlicWordDelta), "word delta skip past the frame"},
      {bad_frame(short_copy, kvtools::kFlicCopy), "short uncompressed chunk"},
      {bad_frame(colours_past, kvtools::kFlicColour64), "colours past entry 255"},
  };
  for (Case& c : cases) {
    // Opening succeeds because the chunks are not examined until their frame is decoded.
    ASSERT_EQ(p.open_mem(c.file.data(), u32(c.file.size())), 1);
    EXPECT_FALSE(p.next_frame()) << c.what;
    EXPECT_EQ(g_errors.back(), "Frame data error in TFFrame_Decode()\n");
  }

  // A chunk larger than its frame, and a frame larger than the file.
  kvtools::FlicWriter w(W, H);
  w.add_frame({kvtools::flic_copy(a)});
  Bytes good = w.bytes();
  Bytes big_chunk = good;
  // The first chunk starts after the 128-byte file header and the 16-byte frame header. Its size
  // of 6 + 120 = 126 becomes 255, more than the frame holds.
  big_chunk[128 + 16] = 0xFF;
  ASSERT_EQ(p.open_mem(big_chunk.data(), u32(big_chunk.size())), 1);
  EXPECT_FALSE(p.next_frame());
  Bytes cut(good.begin(), good.end() - 1);
  ASSERT_EQ(p.open_mem(cut.data(), u32(cut.size())), 1);
  EXPECT_FALSE(p.next_frame());
  kvtest::write_file(dir + "/CUT.FLR", cut);
  ASSERT_EQ(p.open_file((dir + "/CUT.FLR").c_str()), 1);
  EXPECT_FALSE(p.next_frame());
}

TEST_F(FlicTest, StreamsFromFiles) {
  Bytes a = picture(1), b = picture(2);
  kvtools::FlicWriter w(W, H);
  w.add_frame({kvtools::flic_colour256(palette(3)), kvtools::flic_byte_run(a, W, H)});
  w.add_frame({kvtools::flic_byte_delta(a, b, W, H)});
  std::string dir = kvtest::fresh_dir("flic_files");
  w.save(dir + "/Floor1.flr");
  FlicPlayer p;
  ASSERT_EQ(p.open_file((dir + "/FLOOR1.FLR").c_str()), 1);
  ASSERT_TRUE(p.next_frame());
  ASSERT_TRUE(p.next_frame());
  EXPECT_EQ(frame_pixels(p), b);
  p.rewind();
  // The first frame stores a whole picture, so it decodes correctly over what the second one left
  // in the buffer.
  ASSERT_TRUE(p.next_frame());
  EXPECT_EQ(frame_pixels(p), a);
  p.close();
  EXPECT_FALSE(p.loaded());

  // A caller's file, read from its current position.
  Bytes padded(37, 0xAB);
  Bytes body = w.bytes();
  padded.insert(padded.end(), body.begin(), body.end());
  kvtest::write_file(dir + "/PADDED.BIN", padded);
  plat::FileHandle fh;
  ASSERT_TRUE(fh.open((dir + "/PADDED.BIN").c_str(), plat::OpenMode::read));
  // The animation takes this position as its start. Seeking and resetting must return to 37, since
  // byte 0 is padding.
  fh.seek(37, plat::seek_begin);
  TFAnimation* anim = TFAnimation_NewHandle(&fh);
  ASSERT_NE(anim, nullptr);
  ASSERT_TRUE(TFBuffers_Alloc(anim));
  ASSERT_TRUE(TFFrame_Seek(anim, 2));
  TFFrame_Reset(anim);
  ASSERT_TRUE(TFFrame_Decode(anim));
  EXPECT_EQ(Bytes(anim->pixels, anim->pixels + W * H), a);
}

TEST_F(FlicTest, RealFiles) {
  std::string corpus = kvtest::corpus_dir();
  if (corpus.empty()) GTEST_SKIP() << "no sample files";
  // The last (ring) frame of this animation turns the last picture back into
  // the first one; the header counts it out, so one more frame is counted in.
  Bytes fli = kvtest::read_file(corpus + "/flic/ANN2.FLI");
  ASSERT_GT(fli.size(), 128u);
  fli[6] = 20;
  FlicPlayer p;
  ASSERT_EQ(p.open_mem(fli.data(), u32(fli.size())), 1);
  EXPECT_EQ(p.width(), 320);
  ASSERT_TRUE(p.next_frame());
  Bytes first(p.pixels(), p.pixels() + 320 * 200);
  Bytes pal(p.palette(), p.palette() + 768);
  // A plain check that the palette was really filled: a missing one would be 768 zeros.
  EXPECT_LT(std::count(pal.begin(), pal.end(), 0), 700);
  for (int i = 2; i <= 19; ++i) ASSERT_TRUE(p.next_frame()) << i;
  EXPECT_NE(Bytes(p.pixels(), p.pixels() + 320 * 200), first);
  ASSERT_TRUE(p.next_frame());
  EXPECT_EQ(Bytes(p.pixels(), p.pixels() + 320 * 200), first);

  Bytes cel = kvtest::read_file(corpus + "/flic/LOGO.CEL");
  ASSERT_GT(cel.size(), 128u);
  ASSERT_EQ(p.open_mem(cel.data(), u32(cel.size())), 1);
  ASSERT_TRUE(p.next_frame());  // the prefix block
  // The prefix counts as a frame but draws nothing, so all pixels are still 0.
  EXPECT_EQ(std::count(p.pixels(), p.pixels() + 84 * 88, 0), 84 * 88);
  EXPECT_FALSE(p.next_frame());
  // The header counted the prefix as the single frame, which is why the second decode failed.
  // Raising the count to 2 makes the picture reachable.
  cel[6] = 2;
  ASSERT_EQ(p.open_mem(cel.data(), u32(cel.size())), 1);
  ASSERT_TRUE(p.next_frame());
  ASSERT_TRUE(p.next_frame()) << (g_errors.empty() ? "" : g_errors.back());
  EXPECT_LT(std::count(p.pixels(), p.pixels() + 84 * 88, 0), 84 * 88);
}
