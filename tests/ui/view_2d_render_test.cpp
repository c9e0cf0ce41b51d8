// The 2D batch drawn on the headless device and read back: exact pixel
// coverage, vertex colours, texture modes, quarter turns, frames, fades and
// the material runs of textured calls.
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/mem.h"
#include "gfx/tex_dir.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/mesh_scene_link.h"
#include "support/recording_seams.h"
#include "scene/bmp_res.h"
#include "mesh/actor.h"
#include "scene/view_2d.h"
#include "ui_test_util.h"
#include "view_2d_test_util.h"

namespace {

constexpr ColorRGBA kView2dRenderWhite(255, 255, 255, 255);
constexpr ColorRGBA kView2dRenderRed(255, 0, 0, 255);
constexpr u32 kRedPixel = 0xFF0000, kGreenPixel = 0x00FF00, kBluePixel = 0x0000FF;

class RenderTest : public uitest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    ASSERT_TRUE(view.init());
    ASSERT_TRUE(view.can_render());
    clear_screen(0xFF000000u);
  }
  void TearDown() override {
    set.release();
    view.deinit();
    DeviceSuite::TearDown();
  }
  // The batch draws through the mesh code as in the program.
  SeamSwap<MeshSceneSeam> link_{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
  std::vector<u32> draw() {
    view.render();
    return screen();
  }
  // A set whose images are given as table rows.
  void set_of(const std::vector<kvtools::BmpSetRow>& rows) {
    uitest::write_interfac({uitest::bmp_table("TEST", rows)});
    game_set.deinit();
    game_set.init();
    set.load("TEST");
  }
  const PlaneVertex4& vertex(i32 i) { return view.batch()->vertex_records<PlaneVertex4>()[i]; }

  View2D view;
  BmpRes set;
};

// The pixels lit (not black) inside and outside a rectangle.
struct Coverage {
  int inside = 0, outside = 0;
};
Coverage coverage(const std::vector<u32>& s, int x1, int y1, int x2, int y2) {
  Coverage c;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (s[size_t(y) * 640 + size_t(x)] != 0) (x >= x1 && x <= x2 && y >= y1 && y <= y2 ? c.inside : c.outside)++;
  return c;
}

// w x h texels: the left half `left`, the right half `right`.
std::vector<u32> halves(u32 w, u32 h, u32 left, u32 right) {
  std::vector<u32> t(size_t(w) * h);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) t[size_t(y) * w + x] = x < w / 2 ? left : right;
  return t;
}

}  // namespace

TEST_F(RenderTest, QuadsCoverExactlyTheirPixels) {
  ASSERT_EQ(view.put_quad(100, 50, 100, 50, kView2dRenderRed), 1);
  view.put_quad(10, 10, 19, 14, ColorRGBA(0, 255, 0, 255));
  const std::vector<u32> s = draw();
  EXPECT_EQ(at(s, 100, 50), kRedPixel);
  EXPECT_EQ(coverage(s, 100, 50, 100, 50).inside, 1);
  const Coverage c = coverage(s, 10, 10, 19, 14);
  EXPECT_EQ(c.inside, 50);
  EXPECT_EQ(c.outside, 1);
  EXPECT_EQ(at(s, 19, 14), kGreenPixel);
  // Rendering emptied the batch.
  EXPECT_EQ(view.batch()->vertex_count, 0);
}

TEST_F(RenderTest, VertexColourAndAlphaBlending) {
  view.put_quad(0, 0, 99, 99, ColorRGBA(0, 0, 255, 255));
  view.put_quad(50, 0, 149, 99, ColorRGBA(255, 0, 0, 128));  // later calls paint over earlier ones
  const std::vector<u32> s = draw();
  EXPECT_EQ(at(s, 10, 10), kBluePixel);
  const u32 mixed = at(s, 75, 10);
  EXPECT_NEAR(int(mixed >> 16), 128, 2);
  EXPECT_NEAR(int(mixed & 0xFF), 127, 2);
  EXPECT_NEAR(int(at(s, 120, 10) >> 16), 128, 2);
  EXPECT_EQ(at(s, 120, 10) & 0xFFFF, 0u);
  // A second flush draws over the first.
  view.put_quad(0, 0, 9, 9, kView2dRenderRed);
  EXPECT_EQ(at(draw(), 5, 5), kRedPixel);
}

TEST_F(RenderTest, PointsAndLines) {
  view.put_line(5, 5, 5, 5, kView2dRenderRed, kView2dRenderRed);
  std::vector<u32> s = draw();
  EXPECT_EQ(at(s, 5, 5), kRedPixel);
  EXPECT_EQ(coverage(s, 5, 5, 5, 5).outside, 0);

  clear_screen(0xFF000000u);
  view.put_line(20, 30, 29, 30, kView2dRenderRed, kView2dRenderRed);
  view.put_point(40, 41, kView2dRenderRed);
  s = draw();
  EXPECT_EQ(at(s, 29, 30), kRedPixel);  // the end pixel is always lit
  EXPECT_EQ(at(s, 40, 41), kRedPixel);
  const Coverage c = coverage(s, 20, 30, 29, 30);
  EXPECT_GE(c.inside, 9);
  EXPECT_EQ(c.outside, 1);
}

TEST_F(RenderTest, TrianglesCoverTheirEdgePixels) {
  view.put_triangle(100, 100, 120, 100, 100, 120, kView2dRenderRed, kView2dRenderRed, kView2dRenderRed);
  const std::vector<u32> s = draw();
  for (auto [x, y] : {std::pair{100, 100}, {119, 100}, {100, 119}, {110, 105}}) EXPECT_EQ(at(s, x, y), kRedPixel) << x;
  EXPECT_EQ(at(s, 121, 121), 0u);
  EXPECT_EQ(coverage(s, 100, 100, 120, 120).outside, 0);
}

// The image of a 100 x 20 picture, left half red and right half green,
// turned a quarter: a 20 x 100 quad with the right half on top.
TEST_F(RenderTest, QuarterTurnedBitmap) {
  texture("PIC", 100, 20, halves(100, 20, 0xFFFF0000u, 0xFF00FF00u));
  set_of({{"WIDE", "PIC", -1, -1, -1, -1, 0, 100, 20}, {"TURNED", "PIC", -1, -1, -1, -1, 1, 100, 20}});
  ASSERT_EQ(view.put_bitmap(50, 50, "wide", &set, kView2dRenderWhite, 0, 0, 0, -1, -1, -1, -1, 1), 1);
  std::vector<u32> s = draw();
  Coverage c = coverage(s, 50, 50, 69, 149);
  EXPECT_EQ(c.inside, 20 * 100);
  EXPECT_EQ(c.outside, 0);
  EXPECT_EQ(at(s, 55, 52), kGreenPixel);
  EXPECT_EQ(at(s, 69, 99), kGreenPixel);
  EXPECT_EQ(at(s, 55, 100), kRedPixel);
  EXPECT_EQ(at(s, 50, 149), kRedPixel);

  // The stored rotation adds to the call's: 1 + 3 is no turn at all.
  clear_screen(0xFF000000u);
  ASSERT_EQ(view.put_bitmap(0, 0, "turned", &set, kView2dRenderWhite, 0, 0, 0, -1, -1, -1, -1, 3), 1);
  s = draw();
  c = coverage(s, 0, 0, 99, 19);
  EXPECT_EQ(c.inside, 100 * 20);
  EXPECT_EQ(c.outside, 0);
  EXPECT_EQ(at(s, 10, 10), kRedPixel);
  EXPECT_EQ(at(s, 90, 10), kGreenPixel);
  // Negative turns count modulo 4: -3 is one quarter turn.
  ASSERT_EQ(view.put_bitmap(0, 0, "wide", &set, kView2dRenderWhite, 0, 0, 0, -1, -1, -1, -1, -3), 1);
  EXPECT_FLOAT_EQ(vertex(2).position.x, 19.5f - 320);
  EXPECT_FLOAT_EQ(vertex(2).position.y, 99.5f - 240);
}

TEST_F(RenderTest, SourceRectanglesAndNaturalSizes) {
  std::vector<u32> texels(16 * 8);
  for (u32 i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i % 16) << 16 | (i / 16) << 3;
  texture("GRID", 16, 8, texels);
  set_of({{"ALL", "GRID", -1, -1, -1, -1, 0, 0, 0}, {"PART", "GRID", 4, 2, 11, 5, 0, 8, 4}});
  // Every bound -1: the whole texture at its size, texel for texel.
  ASSERT_EQ(view.put_bitmap(10, 10, "ALL", &set, kView2dRenderWhite), 1);
  // ox2 of 0 selects one texel column of the image, from its own left.
  ASSERT_EQ(view.put_bitmap(40, 10, "PART", &set, kView2dRenderWhite, 0, 0, 0, -1, -1, 0, -1), 1);
  std::vector<u32> s = draw();
  Coverage c = coverage(s, 10, 10, 25, 17);
  EXPECT_EQ(c.inside, 16 * 8 - 1);  // texel (0, 0) is black
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 16; ++x) ASSERT_EQ(at(s, int(10 + x), int(10 + y)), texels[y * 16 + x] & 0xFFFFFF) << x << y;
  EXPECT_EQ(coverage(s, 40, 10, 40, 13).inside, 4);
  EXPECT_EQ(at(s, 40, 12), texels[4 * 16 + 4] & 0xFFFFFF);
  EXPECT_EQ(at(s, 41, 12), 0u);

  // Stretched to a far corner; and put_texture of a part of the texture.
  clear_screen(0xFF000000u);
  view.put_texture(0, 0, texture_manager.find_texture("GRID"), kView2dRenderWhite, 0, 0, 0, 3, 0, 3, 0);
  view.put_bitmap(100, 100, "PART", &set, kView2dRenderWhite, 0, 0, 0, -1, -1, -1, -1, 0, 115, 107);
  s = draw();
  EXPECT_EQ(coverage(s, 0, 0, 0, 0).inside, 1);
  EXPECT_EQ(at(s, 0, 0), texels[3] & 0xFFFFFF);
  EXPECT_EQ(coverage(s, 100, 100, 115, 107).inside, 16 * 8);
  EXPECT_EQ(at(s, 115, 107), texels[5 * 16 + 11] & 0xFFFFFF);
}

TEST_F(RenderTest, RefusedBitmaps) {
  texture("PIC", 4, 4, std::vector<u32>(16, 0xFFFFFFFFu));
  set_of({{"PIC", "PIC", -1, -1, -1, -1, 0, 4, 4}, {"GONE", "NOTHERE", -1, -1, -1, -1, 0, 4, 4}});
  BmpRes unloaded;
  EXPECT_EQ(view.put_bitmap(0, 0, nullptr, &set, kView2dRenderWhite), 0);
  EXPECT_EQ(view.put_bitmap(0, 0, "PIC", &unloaded, kView2dRenderWhite), 0);
  EXPECT_EQ(view.put_bitmap(0, 0, "PIC", nullptr, kView2dRenderWhite), 0);
  EXPECT_EQ(view.put_bitmap(0, 0, "NOPE", &set, kView2dRenderWhite), 0);
  EXPECT_EQ(view.put_bitmap(0, 0, "GONE", &set, kView2dRenderWhite), 0);  // never loaded by the layer
  EXPECT_EQ(texture_manager.find_texture("NOTHERE"), nullptr);
  EXPECT_EQ(view.put_texture(0, 0, nullptr, kView2dRenderWhite), 0);
  EXPECT_EQ(view.put_frame(0, 0, 50, 50, nullptr, &set, kView2dRenderWhite), 0);
  EXPECT_EQ(view.put_frame(0, 0, 50, 50, "PIC", &unloaded, kView2dRenderWhite), 0);
  EXPECT_EQ(view.batch()->vertex_count, 0);
  // A texture that is not loaded yet draws nothing either.
  Texture2D* empty = texture_manager.new_texture2d();
  empty->set_name("EMPTY");
  EXPECT_EQ(view.put_quad(0, 0, 5, 5, kView2dRenderWhite, empty), 0);
  EXPECT_EQ(view.put_texture(0, 0, empty, kView2dRenderWhite), 0);
  texture_manager.release_texture(empty);
}

// Text draws with colour_mode 1 and alpha_mode 2: the caller's colour, the
// glyph texture's alpha.
TEST_F(RenderTest, TextModesTakeColourFromTheVertexAndAlphaFromTheTexture) {
  texture("GLYPH", 8, 8, halves(8, 8, 0x00FF0000u, 0xFFFF0000u));
  clear_screen(0xFF00FF00u);
  view.put_texture(100, 100, texture_manager.find_texture("GLYPH"), ColorRGBA(0, 0, 255, 255), 1, 2, 0, -1, -1, -1, -1,
                   0, 163, 163);
  const std::vector<u32> s = draw();
  EXPECT_EQ(at(s, 110, 130), kGreenPixel);  // alpha 0: the background
  EXPECT_EQ(at(s, 150, 130), kBluePixel);   // alpha 255: the vertex colour

  // The modes' nibbles and the filter presets in the material.
  struct Case {
    i16 colour_mode, alpha_mode, filter;
    u32 effect, preset;
  };
  const Case cases[] = {{0, 0, 0, 0x10022, 2}, {1, 2, 1, 0x10001, 1}, {2, 1, 2, 0x10010, 0}, {3, 4, 0, 0x10043, 2},
                        {4, 3, 0, 0x10034, 2}, {7, -1, 9, 0x10022, 2}};  // outside the tables: as mode 0 and filter 0
  for (const Case& c : cases) {
    view.clear_batch();
    view.put_texture(0, 0, texture_manager.find_texture("GLYPH"), kView2dRenderWhite, c.colour_mode, c.alpha_mode,
                     c.filter);
    EXPECT_EQ(view.batch()->materials[0].shade_mode, c.effect) << c.colour_mode;
    EXPECT_EQ(view.batch()->materials[0].effect_arg, c.preset) << c.colour_mode;
  }
  view.clear_batch();
}

// A run of quads on one texture with one set of modes is one material; the
// batch holds a reference on each texture until it is emptied.
TEST_F(RenderTest, TexturedMaterialRuns) {
  Texture2D* a = texture("A", 4, 4, std::vector<u32>(16, 0xFFFFFFFFu));
  Texture2D* b = texture("B", 4, 4, std::vector<u32>(16, 0xFFFFFFFFu));
  const i32 refs = a->ref_count;
  for (int i = 0; i < 20; ++i) view.put_texture(i16(i * 5), 0, a, ColorRGBA(u8(i), 0, 0, 255), 1, 2);
  EXPECT_EQ(view.batch()->material_count, 1);
  EXPECT_EQ(a->ref_count, refs + 1);
  view.put_texture(0, 0, b, kView2dRenderWhite);
  view.put_texture(0, 0, a, kView2dRenderWhite, 1, 2);
  view.put_texture(0, 0, a, kView2dRenderWhite, 1, 2, 1);  // another filter
  EXPECT_EQ(view.batch()->material_count, 4);
  EXPECT_EQ(a->ref_count, refs + 3);
  view.render();
  EXPECT_EQ(a->ref_count, refs);
  EXPECT_EQ(b->ref_count, refs);
}

TEST_F(RenderTest, NinePieceFrames) {
  // Nine 4 x 4 pieces side by side, each its own grey.
  std::vector<u32> texels(36 * 4);
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 36; ++x) texels[y * 36 + x] = 0xFF000000u | (0x10 + (x / 4) * 0x10) * 0x010101u;
  texture("FRAMES", 36, 4, texels);
  std::vector<kvtools::BmpSetRow> rows;
  for (int i = 0; i < 9; ++i) {
    // Corners are 6 x 5 nominally, whatever their texels.
    const bool corner = i == 0 || i == 2 || i == 6 || i == 8;
    rows.push_back({"BOX" + std::to_string(i), "FRAMES", i * 4, 0, i * 4 + 3, 3, 0, corner ? 6 : 4, corner ? 5 : 4});
  }
  rows.push_back({"TWO0", "FRAMES", 0, 0, 3, 3, 0, 6, 5});
  rows.push_back({"TWO8", "FRAMES", 32, 0, 35, 3, 0, 6, 5});
  rows.push_back({"TWO4", "FRAMES", 16, 0, 19, 3, 0, 4, 4});
  rows.push_back({"TWO1", "FRAMES", 4, 0, 7, 3, 0, 4, 4});
  set_of(rows);
  auto grey = [](int piece) { return u32(0x10 + piece * 0x10) * 0x010101u; };

  ASSERT_EQ(view.put_frame(100, 100, 199, 159, "box", &set, kView2dRenderWhite), 9);
  std::vector<u32> s = draw();
  EXPECT_EQ(coverage(s, 100, 100, 199, 159).inside, 100 * 60);
  EXPECT_EQ(coverage(s, 100, 100, 199, 159).outside, 0);
  const int probes[9][2] = {{100, 100}, {150, 100}, {199, 104}, {100, 130}, {150, 130},
                            {199, 130}, {105, 159}, {150, 159}, {194, 155}};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(at(s, probes[i][0], probes[i][1]), grey(i)) << i;
  EXPECT_EQ(at(s, 105, 104), grey(0));  // corner 0 is 6 x 5
  EXPECT_EQ(at(s, 106, 104), grey(1));
  EXPECT_EQ(at(s, 105, 105), grey(3));

  // Only corners 0 and 8: the two corners and the centre between them.
  ASSERT_EQ(view.put_frame(0, 0, 49, 39, "TWO", &set, kView2dRenderWhite), 3);
  // A rectangle no larger than the corners leaves the pieces that come out empty.
  EXPECT_EQ(view.put_frame(300, 300, 311, 309, "BOX", &set, kView2dRenderWhite), 4);
  view.clear_batch();
}

TEST_F(RenderTest, FadesMovesAndStretches) {
  texture("PIC", 10, 10, std::vector<u32>(100, 0xFFFFFFFFu));
  set_of({{"PIC", "PIC", -1, -1, -1, -1, 0, 10, 10}});
  uitest::TestClock clock;
  clock.now = 1000;
  const ColorRGBA half(255, 255, 255, 100);
  auto alpha_after = [&](bool in, u32 start, u32 duration) {
    view.clear_batch();
    if (in)
      view.put_bitmap_fade_in(start, duration, 0, 0, "PIC", &set, half, 0, 0, 0, -1, -1, -1, -1, 0, -1, -1);
    else
      view.put_bitmap_fade_out(start, duration, 0, 0, "PIC", &set, half, 0, 0, 0, -1, -1, -1, -1, 0, -1, -1);
    return view.batch()->vertex_count ? vertex(0).color >> 24 : 999u;
  };
  EXPECT_EQ(alpha_after(true, 0, 1000), 255u);  // elapsed = duration
  EXPECT_EQ(alpha_after(false, 0, 1000), 0u);
  EXPECT_EQ(alpha_after(true, 1000, 0), 255u);  // no duration: the end at once
  EXPECT_EQ(alpha_after(false, 1000, 0), 0u);
  EXPECT_EQ(alpha_after(true, 500, 1000), 127u);
  EXPECT_EQ(alpha_after(false, 500, 1000), 128u);
  EXPECT_EQ(alpha_after(true, 900, 400), 63u);

  // As a frame, the far corner is the frame's.
  view.clear_batch();
  EXPECT_EQ(view.put_bitmap_fade_in(0, 10, 0, 0, "PI", &set, half, 0, 0, 0, -1, -1, -1, -1, 0, 49, 49, 1), 0);

  view.clear_batch();
  view.put_bitmap_moving(500, 1000, 0, 100, 100, 0, "PIC", &set, kView2dRenderWhite);
  EXPECT_FLOAT_EQ(vertex(0).position.x, 50 - 0.5f - 320);
  EXPECT_FLOAT_EQ(vertex(0).position.y, 50 - 0.5f - 240);
  view.put_bitmap_moving(0, 1000, 0, 100, 100, 0, "PIC", &set, kView2dRenderWhite);
  EXPECT_FLOAT_EQ(vertex(4).position.x, 100 - 0.5f - 320);
  view.clear_batch();
  view.put_bitmap_stretching(750, 1000, 10, 50, 0, 0, "PIC", &set, kView2dRenderWhite);
  EXPECT_FLOAT_EQ(vertex(2).position.x, 20 + 0.5f - 320);
  EXPECT_FLOAT_EQ(vertex(2).position.y, 9 + 0.5f - 240);
  view.clear_batch();
}

TEST_F(RenderTest, CanRenderNeedsTheViewportOnTheSurface) {
  View2D other;
  EXPECT_FALSE(other.can_render());
  set_screen_mode(2);  // 1024 x 768 over a 640 x 480 back buffer
  other.init();
  EXPECT_FALSE(other.can_render());
  other.deinit();
  set_screen_mode(0);
  other.init();
  EXPECT_TRUE(other.can_render());
}

TEST_F(RenderTest, ActorsAreDrawnAroundTheBatchThenLeaveTheView) {
  uitest::LoggedActorDrawing drawing;
  Actor actors[2];
  for (Actor& a : actors) a.init();
  for (int i = 0; i < 2; ++i) {
    Actor* a = &actors[i];
    view.put_actor(i16(10 + 10 * i), 10, 0, &a, 0, 0, 0, 1);
  }
  view.render();
  view.render();
  EXPECT_EQ(drawing.calls, (std::vector<std::string>{"1:1", "1:1", "2:1", "2:1"}));
  EXPECT_EQ(view.actor_count(), 0);
}

TEST_F(RenderTest, SteadyFramesAllocateNothing) {
  Texture2D* t = texture("A", 4, 4, std::vector<u32>(16, 0xFFFFFFFFu));
  auto frame = [&] {
    for (int run = 0; run < 10; ++run)
      for (int i = 0; i < 20; ++i) view.put_texture(i16(i), i16(run), t, kView2dRenderWhite, run % 2, 0);
    view.put_line(0, 0, 10, 10, kView2dRenderRed, kView2dRenderRed);
    view.render();
  };
  frame();
  frame();
  const u32 blocks = mem.block_count();
  const u64 made = mem.allocation_count();
  frame();
  EXPECT_EQ(mem.allocation_count(), made);
  EXPECT_EQ(mem.block_count(), blocks);
}

// A set compiled from its source: the table in the package, the atlas among
// the interface textures, loaded by name and drawn.
TEST_F(RenderTest, CompiledSetsDrawFromTheirAtlas) {
  const kvtools::BmpSetBuild built = kvtools::compile_bmpset("DEMOSET",
                                                             "image BUTTON 20 10\n"
                                                             "  fill 255 0 0\n"
                                                             "frame PANEL 30 30 8\n"
                                                             "  fill 0 0 255\n"
                                                             "  rect 8 8 7 7 0 255 0\n");
  uitest::write_interfac({{"DEMOSET", kvtools::make_dbf(kvtools::make_bmpset_table(built.rows))}});
  kvtest::write_file("TEXTURE/INTERFACE/DEMOSET.TGA", kvtools::encode_texture(built.atlas, ".TGA"));
  const u8 detail = game_config.texture_detail;
  game_config.texture_detail = 1;
  tex_dir.init();
  texture_manager.init();
  Texture* atlas = texture_manager.get_texture("DEMOSET", 1, 0, 0);
  ASSERT_NE(atlas, nullptr);
  game_set.init();
  set.load("DEMOSET");

  EXPECT_EQ(view.put_bitmap(50, 50, "button", &set, kView2dRenderWhite), 1);
  EXPECT_EQ(view.put_frame(100, 100, 199, 179, "PANEL", &set, kView2dRenderWhite), 9);
  const std::vector<u32> s = draw();
  EXPECT_EQ(coverage(s, 50, 50, 69, 59).inside, 200);
  EXPECT_EQ(at(s, 69, 59), kRedPixel);
  EXPECT_EQ(coverage(s, 100, 100, 199, 179).inside, 100 * 80);
  EXPECT_EQ(coverage(s, 0, 0, 639, 479).inside, 200 + 100 * 80);
  for (auto [x, y] : {std::pair{100, 100}, {150, 100}, {199, 179}, {190, 170}}) EXPECT_EQ(at(s, x, y), kBluePixel) << x;
  // The centre piece's green corner, stretched.
  EXPECT_EQ(at(s, 108, 108), kGreenPixel);
  EXPECT_EQ(at(s, 140, 108), kGreenPixel);

  texture_manager.release_texture(atlas);
  texture_manager.deinit();
  tex_dir.deinit();
  game_config.texture_detail = detail;
}

// The destination of a scaled bitmap comes from the 640 x 480 design.
TEST_F(RenderTest, ScaledBitmapsAndTheViewMatrices) {
  texture("PIC", 10, 10, std::vector<u32>(100, 0xFFFFFFFFu));
  set_of({{"PIC", "PIC", -1, -1, -1, -1, 0, 10, 10}});
  ASSERT_EQ(view.put_bitmap_scaled(100, 50, "PIC", &set, kView2dRenderWhite), 1);  // mode 0: as it is
  EXPECT_FLOAT_EQ(vertex(2).position.x, 109.5f - 320);
  view.deinit();
  set_screen_mode(2);
  view.init();
  ASSERT_EQ(view.put_bitmap_scaled(100, 50, "PIC", &set, kView2dRenderWhite), 1);
  // (100, 50, 109, 59) x 1.6 = (160, 80, 175, 95).
  EXPECT_FLOAT_EQ(vertex(0).position.x, 159.5f - 512);
  EXPECT_FLOAT_EQ(vertex(0).position.y, 79.5f - 384);
  EXPECT_FLOAT_EQ(vertex(2).position.x, 175.5f - 512);
  EXPECT_FLOAT_EQ(vertex(2).position.y, 95.5f - 384);
  EXPECT_EQ(view.put_bitmap_scaled(0, 0, "NONE", &set, kView2dRenderWhite), 0);
  // Interface-space meshes take their scale from these: one unit a pixel.
  EXPECT_FLOAT_EQ(view.get_d3d_projection_matrix()._11, 2.0f / 1024);
  EXPECT_FLOAT_EQ(view.get_d3d_projection_matrix()._22, 2.0f / 768);
  EXPECT_NEAR(view.get_d3d_view_matrix()._22, -1.0f, 1e-6);
  view.clear_batch();
}
