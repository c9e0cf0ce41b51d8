// Sprite texts read into definitions, the frame choice by animation,
// direction and time, and the quads built from the chosen frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/file_txt.h"
#include "gfx/texture.h"
#include "gfx/texture_fixture.h"
#include "gfx/texture_manager.h"
#include "lib/sprite_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/sprite_def.h"
#include "support/test_support.h"

using kvtools::SpriteText;
using kvtools::SpriteTextAnimation;
using kvtools::SpriteTextFrame;

namespace {

std::unique_ptr<SpriteDef> parse_text(const std::string& text) {
  FileTxt file(text.data(), u32(text.size()));
  return std::unique_ptr<SpriteDef>(SpriteDef::parse(file));
}

std::unique_ptr<SpriteDef> parse(const SpriteText& text) { return parse_text(kvtools::write_sprite_text(text)); }

// A frame of its own moment: sub-frame 0 (the reader carries the sub-frame
// of the frame before otherwise).
SpriteTextFrame timed(const char* anim, int direction, unsigned ms) {
  SpriteTextFrame f;
  f.animation = anim;
  f.direction = direction;
  f.anim_time = ms;
  f.sub_frame = "0";
  return f;
}

// A frame that only moves the rectangle: the next layer of its moment.
SpriteTextFrame layer(int x) {
  SpriteTextFrame f;
  f.rect = {x, 0, 8, 8};
  return f;
}

SpriteText animated(std::vector<SpriteTextAnimation> anims) {
  SpriteText t;
  t.name = "S";
  t.animated = true;
  t.animations = std::move(anims);
  return t;
}

struct Found {
  i32 first;
  u8 mirrored;
  u16 count;
};
Found find(const SpriteDef& d, i16 anim, i8 direction, u32 ms) {
  Found f{};
  f.first = d.find_frames(anim, direction, ms, &f.mirrored, &f.count);
  return f;
}

}  // namespace

TEST(SpriteDefTest, HeaderSettingsAnimationsAndTheDefaultAnimation) {
  SpriteText t = animated({{"idle", 1000, true}, {"Walk", std::nullopt, false}});
  t.sprite_dir = 8;
  t.bitmap_dir = 5;
  t.pixel_length = 0.25f;
  const auto d = parse(t);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "S");
  EXPECT_EQ(d->animated, 1);
  EXPECT_EQ(d->sprite_dir, 8);
  EXPECT_EQ(d->bitmap_dir, 5);
  EXPECT_FLOAT_EQ(d->pixel_length, 0.25f);
  ASSERT_EQ(d->animations.size(), 2);
  // Two lookups with different results: the number counts from 1 and is 0 for an unknown name, the
  // index counts from 0 and is -1. So idle has number 1 and index 0. Both ignore case.
  EXPECT_EQ(d->find_animation_number("IDLE"), 1);
  EXPECT_EQ(d->find_animation("walk"), 1);
  EXPECT_EQ(d->find_animation("run"), -1);
  EXPECT_EQ(d->find_animation_number("run"), 0);
  EXPECT_EQ(d->duration("idle"), 1000u);
  EXPECT_EQ(d->duration("walk"), 0u);
  EXPECT_EQ(d->animations[0].loop, 1);
  EXPECT_EQ(d->animations[1].loop, 0);

  // Not animated: each animation line first adds the default animation;
  // a header without one gets a single default.
  SpriteText plain;
  plain.name = "P";
  plain.animations = {{"a", 500, false}};
  const auto p = parse(plain);
  ASSERT_EQ(p->animations.size(), 2);
  EXPECT_EQ(p->animations[0].number, 0);
  EXPECT_EQ(p->animations[0].duration, 1000u);
  EXPECT_EQ(p->animations[0].loop, 1);
  plain.animations.clear();
  EXPECT_EQ(parse(plain)->animations.size(), 1);

  EXPECT_EQ(parse_text("frame { }\r\n"), nullptr);  // no "sprite" first
}

TEST(SpriteDefTest, FrameFieldsCarryOverAndTheRectangleCommandsMoveIt) {
  SpriteText t = animated({{"a", 1000, true}});
  SpriteTextFrame f = timed("a", 0, 0);
  f.texture = "Leaf";
  f.rect = {10, 20, 30, 40};
  // A hotspot is a point inside the rectangle, so it becomes an offset of opposite sign: (16, 32)
  // gives (-16, -32). The offset command used by the third frame sets the value as written.
  f.hotspot = {16, 32};
  f.color = {1, 2, 3};
  f.alpha = 9;
  f.alpha_op = 3;
  f.color_op = 7;
  SpriteTextFrame g = timed("a", 0, 100);
  g.texture = "LEAF";  // the same texture in another case
  // The commands work in order on the rectangle carried over from the first frame. x goes from 10
  // to 11, then on by the width 30 and a gap of 4 to 45; y goes from 20 to 18, then on by the
  // height 40 and 1 to 59. The note and the unknown command change nothing, although the note
  // contains the word rect.
  g.lines = {"rect_rxy 1 -2", "rect_nextx 4", "rect_spacey 1", "# a note rect 0 0 0 0", "unknown 5"};
  SpriteTextFrame h = timed("a", 0, 200);
  h.texture = "bark";
  // rect_xy sets the position to (3, 4) outright; rect_rxywh then moves it by (1, 1) to (4, 5) and
  // replaces the size by 5 by 6.
  h.lines = {"rect_xy 3 4", "rect_rxywh 1 1 5 6", "offset 7 8"};
  t.frames = {f, g, h};
  const auto d = parse(t);
  ASSERT_EQ(d->frames.size(), 3);
  const SpriteFrame& a = d->frames[0];
  EXPECT_EQ(a.offset_x, -16);
  EXPECT_EQ(a.offset_y, -32);
  EXPECT_EQ(a.red, 1);
  EXPECT_EQ(a.green, 2);
  EXPECT_EQ(a.blue, 3);
  EXPECT_EQ(a.alpha, 9);
  EXPECT_EQ(a.alpha_op, 3);
  EXPECT_EQ(a.color_op, 7);
  const SpriteFrame& b = d->frames[1];
  EXPECT_EQ(b.texture, a.texture);
  EXPECT_EQ(b.x, 10 + 1 + 30 + 4);
  EXPECT_EQ(b.y, 20 - 2 + 40 + 1);
  EXPECT_EQ(b.w, 30);
  EXPECT_EQ(b.alpha, 9);  // carried over
  const SpriteFrame& c = d->frames[2];
  EXPECT_EQ(c.x, 4);
  EXPECT_EQ(c.y, 5);
  EXPECT_EQ(c.w, 5);
  EXPECT_EQ(c.h, 6);
  EXPECT_EQ(c.offset_x, 7);
  ASSERT_EQ(d->textures.size(), 2);
  EXPECT_STREQ(d->textures[0].file, "Leaf");
  EXPECT_EQ(c.texture, 1);
  // Bounds take in every frame's rectangle at its offset.
  EXPECT_EQ(d->min_x, -16);
  // The first two frames span -16 to 14 in x and -32 to 8 in y, the third 7 to 12 and 8 to 14. The
  // two maxima thus come from different frames.
  EXPECT_EQ(d->min_y, -32);
  EXPECT_EQ(d->max_x, 14);
  EXPECT_EQ(d->max_y, 14);
}

TEST(SpriteDefTest, StoredDirectionsAreMirroredForTheOthers) {
  SpriteText t = animated({{"a", 1000, true}});
  t.bitmap_dir = 5;
  for (int dir = 0; dir < 5; ++dir) t.frames.push_back(timed("a", dir, 0));
  const auto d = parse(t);
  struct Case {
    i8 asked;
    i32 frame;  // frames sort by direction: frame i is direction i
    u8 mirrored;
  };
  // A direction above 4 is served by 8 minus the direction, mirrored: 5 by 3, 6 by 2, 8 by 0. For
  // 9 that would be -1, so no frame is found, yet the mirrored flag is still set.
  for (const Case c : {Case{0, 0, 0}, Case{4, 4, 0}, Case{5, 3, 1}, Case{6, 2, 1}, Case{8, 0, 1}, Case{9, -1, 1}}) {
    SCOPED_TRACE(int(c.asked));
    const Found f = find(*d, 0, c.asked, 0);
    EXPECT_EQ(f.first, c.frame);
    EXPECT_EQ(f.mirrored, c.mirrored);
  }
  EXPECT_EQ(find(*d, 1, 0, 0).first, -1);  // no such animation index
  EXPECT_EQ(find(*d, -1, 0, 0).first, -1);
}

TEST(SpriteDefTest, TimeChoosesTheMomentAndItsLayers) {
  SpriteText t = animated({{"once", 1000, false}, {"loop", 1000, true}});
  t.bitmap_dir = 1;
  for (const char* anim : {"once", "loop"}) {
    t.frames.push_back(timed(anim, 0, 0));
    for (unsigned ms : {200u, 400u, 600u, 800u}) {
      t.frames.push_back(timed(anim, 0, ms));
      t.frames.push_back(layer(8));  // every moment but the first has two layers
    }
  }
  // Three frames at one time without "sub_frame": sub-frames 0, 1 and 2.
  SpriteTextFrame same = timed("loop", 0, 900);
  t.frames.push_back(same);
  // The first copy states sub-frame 0, which restarts the count after the second layer at 800 ms.
  // The next two leave it out, and since their time is unchanged they get 1 and 2.
  same.sub_frame.reset();
  t.frames.push_back(same);
  t.frames.push_back(same);
  const auto d = parse(t);
  ASSERT_EQ(d->frames.size(), 2 * 9 + 3);
  const i16 once = 0, loop = 1;

  struct Case {
    i16 anim;
    u32 ms;
    u32 time;  // of the moment found
    u16 count;
  };
  // The latest moment not after the asked time wins: 199 still shows 0, 200 shows 200, and 650
  // shows 600. 1450 wraps to 450 and so shows 400.
  const Case cases[] = {
      {once, 0, 0, 1},      {once, 199, 0, 1},   {once, 200, 200, 2},
      {once, 399, 200, 2},  {once, 650, 600, 2}, {once, 1500, 800, 2},  // not looping: held at its end
      {loop, 1450, 400, 2},                                             // looping: 1450 mod 1000
      {loop, 950, 900, 3},                                              // the three layers of one time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anim << " at " << c.ms);
    const Found f = find(*d, c.anim, 0, c.ms);
    ASSERT_GE(f.first, 0);
    EXPECT_EQ(d->frames[f.first].time, c.time);
    // The result is the first layer of the moment; its other layers follow directly in the sorted
    // array, so first and count describe the whole run. build_quads takes such a run.
    EXPECT_EQ(d->frames[f.first].subframe, 0);
    EXPECT_EQ(f.count, c.count);
    for (u16 k = 0; k < f.count; ++k) EXPECT_EQ(d->frames[f.first + k].subframe, k);
  }
  EXPECT_EQ(d->find_frames_by_name("LOOP", 0, 950, nullptr, nullptr), find(*d, loop, 0, 950).first);
}

TEST(SpriteDefTest, LinearFramesAreTimedOverTheDuration) {
  SpriteText t = animated({{"sway", 1000, true}});
  t.bitmap_dir = 1;
  for (int n : {3, 0, 2, 1}) {  // any order in the file
    SpriteTextFrame f;
    f.animation = "sway";
    f.linear_frame = n;
    t.frames.push_back(f);
  }
  const auto d = parse(t);
  ASSERT_EQ(d->frames.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d->frames[i].linear_frame, i);
    // Four frames share 1000 ms, so the step is 250 and the times are 0, 250, 500 and 750. Asking
    // for 600 below then finds frame 2, which starts at 500.
    EXPECT_EQ(d->frames[i].time, u32(250 * i));
  }
  EXPECT_EQ(d->animations[0].directions[0].max_linear_frame, 3);
  EXPECT_EQ(d->frames[find(*d, 0, 0, 600).first].linear_frame, 2);
}

TEST(SpriteDefTest, BadFramesAreDroppedWithAMessage) {
  kvtest::BoxRecorder boxes;
  SpriteText t = animated({{"a", 1000, true}});
  t.frames = {timed("a", 0, 0), timed("nope", 0, 100), timed("a", 16, 200), timed("a", 200, 300), timed("a", 0, 400)};
  const auto d = parse(t);
  ASSERT_EQ(d->frames.size(), 2);
  EXPECT_EQ(d->frames[1].time, 400u);
  // Three frames are dropped but two boxes appear: the unknown animation and direction 16 are
  // reported, while direction 200 goes without a message of its own.
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "sprite S animation nope not found");
  EXPECT_NE(boxes.calls[1].text.find("direction 16"), std::string::npos);
  EXPECT_NE(boxes.calls[1].text.find("S"), std::string::npos);
}

TEST(SpriteDefTest, AHeaderLeftOpenGivesNoFrames) {
  SpriteText t = animated({{"a", 1000, true}});
  // Without the closing brace the frame block is not read as a frame, so the definition still
  // exists but holds no frames.
  t.close_header = false;
  t.frames = {timed("a", 0, 0)};
  const auto d = parse(t);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->frames.size(), 0);
  // Starts at 9 to show that a failed search writes 0 into count instead of leaving it.
  u16 count = 9;
  EXPECT_EQ(d->find_frames(0, 0, 0, nullptr, &count), -1);
  EXPECT_EQ(count, 0);
}

TEST(SpriteDefTest, HugeNumbersAndLongWordsStayInTheirFields) {
  const std::string long_name(200, 'n');
  // Written by hand to reach past the fields: 99999999999 and 4294967296 (2 to the 32nd) do not
  // fit 32 bits, 40000, -40000 and 70000 do not fit a signed 16-bit value, and 1e999 is beyond a
  // double.
  const std::string text = "sprite " + long_name + " {\r\n animated yes\r\n bitmap_dir 99999999999\r\n" +
                           " pixel_length 1e999\r\n animation " + long_name + " 4294967296 loop\r\n}\r\n" +
                           "frame {\r\n rect 40000 -40000 70000 5\r\n" + " texture " + long_name +
                           "\r\n anim_time -5\r\n sub_frame 999\r\n}\r\n";
  const auto d = parse_text(text);
  ASSERT_NE(d, nullptr);
  // kNameSize is the number of characters kept, without the terminating zero: reading the name as
  // a C string gives exactly that length, so the array needs one byte more.
  EXPECT_EQ(std::string(d->name).size(), size_t(SpriteDef::kNameSize));
  ASSERT_EQ(d->animations.size(), 1);
  EXPECT_EQ(std::string(d->animations[0].name).size(), size_t(SpriteAnim::kNameSize));
  EXPECT_EQ(std::string(d->textures[0].file).size(), size_t(SpriteTexture::kNameSize));
  EXPECT_TRUE(std::isfinite(d->pixel_length));
  ASSERT_EQ(d->frames.size(), 1);
  // The sub-frame is cut to eight bits: 999 - 3 * 256 = 231.
  EXPECT_EQ(d->frames[0].subframe, u8(999 % 256));
  // Its animation number 0 has no record: the frame is never found.
  EXPECT_EQ(d->find_frames(0, 0, 123, nullptr, nullptr), -1);
}

// ---------------------------------------------------------------------------
// Quads

namespace {

// Gives each test a device and a 128 by 128 texture. A definition from two_layers keeps a plain
// pointer to texture_, so it must not be used after the fixture is gone.
class SpriteQuads : public textest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    IDirect3DTexture9* t = textest::make_texture(128, 128, D3DFMT_A8R8G8B8, {});
    texture_.set_device_texture(t, 128, 128, 1, TextureManager::kKind2D);
    t->Release();
  }

  // Frames 0 and 1 at one moment on the texture; frame 2 another texture.
  std::unique_ptr<SpriteDef> two_layers() {
    SpriteText t = animated({{"a", 1000, true}});
    SpriteTextFrame f = timed("a", 0, 0);
    f.texture = "pic";
    f.rect = {16, 32, 32, 64};
    f.offset = {-16, -64};
    f.alpha_op = 9;  // beyond the table: drawn as 0
    // Takes its texture, offset and alpha_op from f; the rectangle is the one thing it changes.
    SpriteTextFrame g = layer(0);
    g.rect = {0, 0, 32, 64};
    t.frames = {f, g};
    auto d = parse(t);
    d->textures[0].texture = &texture_;
    return d;
  }

  Texture texture_;
};

}  // namespace

TEST_F(SpriteQuads, FramesBecomeQuadsOfTheirRectangles) {
  const auto d = two_layers();
  Plane mesh(1, 1);
  Matrix4 place = identity_matrix;
  place._41 = 100;  // a translation stays unscaled
  const SpriteColour recolour[] = {{1, 10, 20, 30}, {1, 11, 21, 31}};
  // With scale 2 and place moved by 100, the left edge at -16 lands at 100 - 32 = 68 and the right
  // edge at 132. Scaling place itself would turn the 100 into 200.
  d->build_quads(&mesh, 0, 2, place, 0, 2.0f, recolour, 2);
  ASSERT_EQ(mesh.vertex_count, 8);
  ASSERT_EQ(mesh.triangle_count, 4);
  EXPECT_EQ(mesh.material_count, 1);  // the second frame's material is equal
  EXPECT_EQ(mesh.transform_baked, 1u);
  const PlaneVertex1* v = mesh.vertex_records<PlaneVertex1>();
  // Offset (-16, -64) and size 32 by 64 give x from -16 to 16 and y from -64 to 0. The rectangle
  // at (16, 32) on 128 texels gives u from 16/128 to 48/128 and v from 32/128 to 96/128. The two
  // corners of the left side come first, then those of the right.
  const float corners[4][4] = {
      {-16, -64, 0.125f, 0.25f}, {-16, 0, 0.125f, 0.75f}, {16, -64, 0.375f, 0.25f}, {16, 0, 0.375f, 0.75f}};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_FLOAT_EQ(v[c].position.x, 100 + 2 * corners[c][0]);
    EXPECT_FLOAT_EQ(v[c].position.y, 2 * corners[c][1]);
    EXPECT_FLOAT_EQ(v[c].position.z, 0);
    EXPECT_FLOAT_EQ(v[c].u, corners[c][2]);
    EXPECT_FLOAT_EQ(v[c].v, corners[c][3]);
    EXPECT_EQ(v[c].normal.z, 1);
    EXPECT_EQ(v[c].color, 0xFFFFFFFFu);      // frame 0 keeps its colour
    EXPECT_EQ(v[4 + c].color, 0xFF0B151Fu);  // the last override of frame 1 wins
  }
  EXPECT_EQ(v[4].u, 0);
  EXPECT_EQ(v[7].v, 0.5f);
  for (int t = 0; t < 2; ++t) {
    const u16* tri = mesh.triangles + 3 * t;
    const u16 want[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(tri[k], want[t][k]);
  }
  const PlaneMaterial& m = mesh.materials[0];
  EXPECT_EQ(m.pass, 2u);
  EXPECT_EQ(m.effect, 49u);
  EXPECT_EQ(m.shade_mode, 0x10020u);
  EXPECT_EQ(m.effect_arg, 2u);
  EXPECT_EQ(m.flags, 0x1002u);
  EXPECT_EQ(m.textures[0], &texture_);

  // Mirrored: x turns over; a rebuild replaces the quads.
  d->build_quads(&mesh, 0, 1, identity_matrix, 1, 1.0f, nullptr, 0);
  ASSERT_EQ(mesh.vertex_count, 4);
  EXPECT_FLOAT_EQ(mesh.vertex_records<PlaneVertex1>()[0].position.x, 16);
  EXPECT_FLOAT_EQ(mesh.vertex_records<PlaneVertex1>()[2].position.x, -16);
}

TEST_F(SpriteQuads, AFrameWhoseTextureIsStillLoadingIsLeftOut) {
  const auto d = two_layers();
  Texture loading;  // no device texture yet
  d->textures[0].texture = &loading;
  Plane mesh(1, 1);
  d->build_quads(&mesh, 0, 2, identity_matrix, 0, 1.0f, nullptr, 0);
  EXPECT_EQ(mesh.vertex_count, 0);
  // Without a texture the quad is drawn untextured.
  d->textures[0].texture = nullptr;
  d->build_quads(&mesh, 0, 2, identity_matrix, 0, 1.0f, nullptr, 0);
  EXPECT_EQ(mesh.vertex_count, 8);
  EXPECT_EQ(mesh.vertex_records<PlaneVertex1>()[3].u, 0);
  // A moment of more layers than 16-bit vertex numbers reach draws those
  // that fit.
  std::string text = "sprite MANY {\r\nbitmap_dir 1\r\n}\r\n";
  for (int i = 0; i < 16400; ++i) text += "frame {\r\nrect 0 0 1 1\r\n}\r\n";
  FileTxt file(text.data(), u32(text.size()));
  const std::unique_ptr<SpriteDef> many(SpriteDef::parse(file));
  u16 count = 0;
  ASSERT_EQ(many->find_frames(0, 0, 0, nullptr, &count), 0);
  EXPECT_EQ(count, 16400);
  many->build_quads(&mesh, 0, i16(count), identity_matrix, 0, 1.0f, nullptr, 0);
  // A quad needs four vertices, and 16383 quads make 65532, the last multiple of four within a
  // 16-bit count; the remaining 17 layers are left out.
  EXPECT_EQ(mesh.vertex_count, 65532);
  // A run past the frames stops at the last one.
  d->build_quads(&mesh, 1, 30, identity_matrix, 0, 1.0f, nullptr, 0);
  // The run starts at frame 1 of 2, so one quad remains, and it replaces the 65532 vertices of the
  // call before.
  EXPECT_EQ(mesh.vertex_count, 4);
}
