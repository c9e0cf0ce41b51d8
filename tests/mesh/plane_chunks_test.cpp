// The binary mesh image: a written plane reads back field for field, and
// malformed images are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh_test_util.h"
#include "model_test_util.h"
#include "platform/bytes.h"
#include "support/test_support.h"

using namespace modeltest;

namespace {

// The two textures are registered by name in the global texture manager, because an image stores a
// stage's texture name and the reader looks it up there. The fixture holds one reference to each
// and gives it back in TearDown, after the test's own planes are gone.
class PlaneChunks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager outlives the test, so its setting is kept here and put back in TearDown.
    parking_ = texture_manager.parking;
    texture_manager.parking = 0;
    stone_ = named("stone", Texture::kKind2D);
    sky_ = named("sky", Texture::kKindCube);
  }
  void TearDown() override {
    texture_manager.release_texture(stone_);
    texture_manager.release_texture(sky_);
    texture_manager.parking = parking_;
  }
  static Texture* named(const char* name, i32 kind) {
    Texture2D* t = texture_manager.new_texture2d();
    t->set_name(name);
    t->kind = kind;
    return t;
  }

  // Two materials with strips of the static loader, node matrices and
  // material fields of every kind set.
  void make(Plane& p) {
    // ASSERT_EQ returns from make alone, which is why make returns void; the calling test still
    // runs on after such a failure.
    ModelDescription d = static_model(500, 2);
    ASSERT_EQ(load_static(p, kvtools::write_model(d)), 1);
    p.bones[0].local._42 = 7.5f;
    PlaneMaterial& m = p.materials[1];
    m.reflection_color = {1, 2, 3, 4};
    m.reflection_level = 0.5f;
    m.tint = {9, 8, 7, 6};
    m.flags = 0x1234;
    // Four different bytes, so a lost or swapped byte changes the value.
    m.shade_mode = 0x01020304;
    m.effect = 21;
    m.effect_arg = 77;
    m.pass = 2;
    m.tex_effect_id = 3;
    m.transparency = 0xFFFF;
    m.second_texture = -1;
    m.mat_flags = 0x15;
    // Stages 0 and 2 are filled and stage 1 stays empty, so the reader has to keep the gap.
    m.set_texture(0, stone_);
    m.set_texture(2, sky_);
    m.set_stage_start_time(1, 99);
    p.transform_baked = 1;
  }

  Texture* stone_ = nullptr;
  Texture* sky_ = nullptr;
  u32 parking_ = 0;
};

Bytes image_of(const Plane& p) {
  ByteWriter w;
  p.write_chunks(w);
  return w.take();
}

int read_image(Plane& p, const Bytes& bytes) {
  Stream s(bytes);
  return p.read_chunks(s.file, 0);
}

// The offset of the first occurrence of a four-letter tag.
size_t tag_at(const Bytes& b, const char* tag) {
  // Written as i + 4 <= b.size(), the bound keeps memcmp inside the bytes and cannot wrap round
  // when there are fewer than four, as b.size() - 4 would.
  for (size_t i = 0; i + 4 <= b.size(); ++i)
    if (std::memcmp(&b[i], tag, 4) == 0) return i;
  return std::string::npos;
}

}  // namespace

TEST_F(PlaneChunks, ImagesReadBackFieldForField) {
  Plane p(1, 0);
  make(p);
  const Bytes bytes = image_of(p);
  Plane back(1, 0);
  Stream s(bytes);
  ASSERT_EQ(back.read_chunks(s.file, 0), 1);
  // The reader has to stop exactly at the end of the plane, since another record may follow it in
  // the same file.
  EXPECT_EQ(s.file.tell(), i32(bytes.size()));
  EXPECT_EQ(back.node_count, 1);
  EXPECT_EQ(back.bones[0].local._42, 7.5f);
  EXPECT_EQ(back.transform_baked, 1u);
  // A plane just read counts as changed throughout; update_hardware_buffers goes by these bits.
  EXPECT_EQ(back.change_flags, Plane::kChangedAll);
  // The start times are not in the image; every other field is.
  PlaneMaterial& m = p.materials[1];
  // equals() takes a start-time block as a difference, so p's block goes before the compare. The
  // pointer is nulled so that p does not free it a second time.
  MEM_DEL(m.stage_start_times);
  m.stage_start_times = nullptr;
  expect_same_plane(back, p);
  EXPECT_EQ(back.strip_index_total, p.strip_index_total);
  EXPECT_EQ(back.strip_lengths[1], p.strip_lengths[1]);
  // The same pointer, not just an equal texture: the stored name led back to the registered one.
  EXPECT_EQ(back.materials[1].textures[2], sky_);
  EXPECT_EQ(sky_->ref_count, 3);  // the manager's and two materials'
}

TEST_F(PlaneChunks, StagesAndStripsAreWrittenAsTheyStand) {
  Plane p(1, 0);
  meshtest::fill_plane(p, 3, 1);
  Texture2D* unnamed = texture_manager.new_texture2d();
  unnamed->kind = Texture::kKind2D;
  p.materials[0].set_texture(1, unnamed);
  const Bytes bytes = image_of(p);
  // No strips: "PSTP", a zero, then "PEX1".
  const size_t strips = tag_at(bytes, "PSTP");
  ASSERT_NE(strips, std::string::npos);
  EXPECT_EQ(le::u32_at(&bytes[strips + 4]), 0u);
  EXPECT_EQ(std::memcmp(&bytes[strips + 8], "PEX1", 4), 0);
  // The unnamed stage is an empty stage: the material record is 88 bytes
  // and five single zeros.
  EXPECT_EQ(tag_at(bytes, "PVTX") - tag_at(bytes, "PMAT"), 8u + 88 + 5 * 4);
  Plane back(1, 0);
  ASSERT_EQ(read_image(back, bytes), 1);
  EXPECT_EQ(back.materials[0].textures[1], nullptr);
  // The material's reference goes first, then the one the test got from new_texture2d.
  p.free_all();
  texture_manager.release_texture(unnamed);

  // The values after the two extension tags are not looked at.
  Plane q(1, 0);
  make(q);
  Bytes edited = image_of(q);
  le::put(&edited[tag_at(edited, "PEX1") + 4], u32(5));
  le::put(&edited[tag_at(edited, "PEX2") + 4], u32(6));
  // back still holds the first image here, so this read also has to replace existing contents.
  EXPECT_EQ(read_image(back, edited), 1);
}

TEST_F(PlaneChunks, MalformedImagesAreRefused) {
  Plane p(1, 0);
  make(p);
  const Bytes good = image_of(p);
  const size_t triangles = tag_at(good, "PTRI");
  const size_t strips = tag_at(good, "PSTP");
  const size_t vertices = tag_at(good, "PVTX");
  struct Case {
    const char* what;
    size_t at;
    u32 value;
  };
  // Each case spoils one place in a good image of 8 vertices and 2 materials. Corners are 16 bits,
  // so the materials start 4 * 6 bytes after the first corner, behind four triangles of three
  // corners. Index 8 and material 2 are each the first value out of range.
  const Case cases[] = {
      {"no nodes", 4, 0},
      {"a node count past its matrices", 4, 2},
      {"vertex format 10", 0, 10},
      {"vertex format 0", 0, 0},
      {"a vertex count past the bytes", vertices + 8, 100000},
      {"a corner at the vertex count", triangles + 12, 8},
      {"a triangle material at the material count", triangles + 12 + 4 * 6, 2},
      {"a negative strip length", strips + 12, 0xFFFF},
      {"more strip indices than the lengths give", strips + 16, 17},
      {"a strip index past the vertices", strips + 20, 8},
      {"a wrong end tag", good.size() - 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    // Strip lengths and strip indices are 16 bits wide. A 32-bit write would also overwrite the
    // neighbouring value, and the refusal could then come from that one.
    if (c.at == strips + 12 || c.at == strips + 20)
      le::put(&bad[c.at], u16(c.value));
    else
      le::put(&bad[c.at], c.value);
    Plane back(1, 0);
    EXPECT_EQ(read_image(back, bad), 0);
  }
  // Every cut is refused at the next tag test or block.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    // Steps of 7 put the cuts at 0, 7, 14 and 21, so they fall on every position within a
    // four-byte field, and the empty image is tried too.
    Plane back(1, 0);
    EXPECT_EQ(read_image(back, Bytes(good.begin(), good.begin() + long(cut))), 0) << cut;
  }
}

TEST_F(PlaneChunks, WritesThroughAFileWithoutLengthPrefixes) {
  Plane p(1, 0);
  make(p);
  const std::string path = kvtest::fresh_dir("chunks") + "/plane.pln";
  {
    File f;
    ASSERT_EQ(f.create(path.c_str(), 1, 1), 1);
    EXPECT_EQ(p.write_chunks(f), 1);
    // The material record follows the plane directly, so it can be read back only if read_chunks
    // leaves the file at the plane's last byte.
    EXPECT_EQ(p.materials[0].write_chunk(f), 1);
  }
  FileMem in;
  in.open(path.c_str());
  Plane back(1, 0);
  EXPECT_EQ(back.read_chunks(in, 0), 1);
  PlaneMaterial m;
  m.init();
  EXPECT_EQ(m.read_chunk(in, 0), 1);
  // Material 0 is used because make gives material 1 a start-time block, which is not stored and
  // would make equals() fail.
  EXPECT_TRUE(m.equals(p.materials[0]));
  EXPECT_EQ(in.tell(), in.size());
  m.release();
}

TEST_F(PlaneChunks, ImagesOfAFormatTheDeviceLacksAreConverted) {
  // Tangent-frame records (72 bytes) on a device without vertex shaders
  // become five-coordinate records (68 bytes), never read into them raw.
  Caps caps;
  sys3d.use_vertex_shaders = 1;
  Plane p(1, 0);
  make(p);
  p.set_vertex_format(5, nullptr);
  // Without vertex shaders the plane would fall back to format 2 and the image would hold nothing
  // to convert, hence the check before writing.
  ASSERT_EQ(p.vertex_format, 5);
  const Bytes bytes = image_of(p);
  sys3d.use_vertex_shaders = 0;
  Plane back(1, 0);
  ASSERT_EQ(read_image(back, bytes), 1);
  EXPECT_EQ(back.vertex_format, 2);
  ASSERT_EQ(back.vertex_count, p.vertex_count);
  // A late vertex shows a wrong stride: record 6 starts at byte 432 with 72-byte records but at
  // 408 with 68-byte ones.
  EXPECT_EQ(back.vertex_records<PlaneVertex2>()[6].position.x, p.vertex_records<PlaneVertex5>()[6].position.x);
  EXPECT_EQ(back.vertex_records<PlaneVertex2>()[6].uv[0][0], p.vertex_records<PlaneVertex5>()[6].u);
}

TEST(PlaneRenderFlag, IsThePlanesOwnFlagWithoutAnActor) {
  Plane p(1, 0);
  p.set_render_flag(0xFFFFFFFFu);
  EXPECT_EQ(p.get_render_flag(), -1);
}
