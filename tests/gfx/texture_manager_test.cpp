// The texture manager: lookups by name and kind, immediate and background
// reads, level counts, parking and purging, equal names, folder set-up and
// the demo texture folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/screen_mode.h"
#include "core/async_file.h"
#include "core/err.h"
#include "core/mem.h"
#include "gfx/bump_texture.h"
#include "gfx/cube_texture.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "lib/content_build.h"
#include "lib/image_writers.h"
#include "lib/res_writer.h"
#include "lib/texture_source.h"
#include "platform/debug_output.h"
#include "support/test_support.h"
#include "texture_fixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<u8>;

Bytes tga(u32 w, u32 h, u32 argb = 0xFF808080) {
  std::vector<u8> rgba;
  for (u32 i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {u8(argb >> 16), u8(argb >> 8), u8(argb), u8(argb >> 24)});
  return kvtools::encode_tga(w, h, rgba.data(), 32, false);
}

// An A8R8G8B8 DDS of `levels` levels (or a cube map) whose header states
// `header_levels` levels.
Bytes dds(u32 size, u32 levels, u32 header_levels, bool cube = false) {
  std::vector<std::vector<u8>> subs;
  for (u32 f = 0; f < (cube ? 6u : 1u); ++f)
    for (u32 l = 0; l < levels; ++l) {
      const u32 s = std::max(1u, size >> l);
      subs.push_back(std::vector<u8>(size_t(s) * s * 4, 0xFF));
    }
  Bytes out = kvtools::encode_dds(D3DFMT_A8R8G8B8, size, size, levels, cube, subs);
  out[28] = u8(header_levels);
  out[29] = out[30] = out[31] = 0;
  return out;
}

u32 level_count(Texture* t) { return t && t->base_texture ? t->base_texture->GetLevelCount() : 0; }

class TextureManagerTest : public textest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    blocks_ = mem.block_count();
    saved_layout_ = screen_layout;
    saved_detail_ = game_config.texture_detail;
    set_screen_mode(0);
    game_config.texture_detail = 1;
  }
  void TearDown() override {
    m.deinit();
    tex_dir.deinit();
    EXPECT_EQ(mem.block_count(), blocks_);  // every list and index freed
    screen_layout = saved_layout_;
    game_config.texture_detail = saved_detail_;
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  void put(const std::string& path, const Bytes& bytes) { kvtest::write_file(dir_ + "/" + path, bytes); }
  // The directory and the manager set up over the files written so far.
  void start() {
    tex_dir.init();
    m.init();
  }

  TextureManager& m = texture_manager;
  std::string dir_;
  u32 blocks_ = 0;
  ScreenMode saved_layout_{};
  u8 saved_detail_ = 0;
};

}  // namespace

TEST_F(TextureManagerTest, OneObjectPerNameWhateverTheCaseOrKind) {
  put("TEXTURE/wall.tga", tga(4, 4));
  put("TEXTURE/floor.tga", tga(4, 4));
  start();
  Texture* a = m.get_texture("wall", 1, 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->is_loaded());
  EXPECT_EQ(a->width, 4u);
  EXPECT_EQ(a->ref_count, 1);
  EXPECT_EQ(a->owner, &m);
  EXPECT_STREQ(a->name, "wall");
  EXPECT_EQ(m.get_texture("WALL", 1, 0, 0), a);
  EXPECT_EQ(m.get_texture("Wall", 2, 0, 0), a);  // already there as a 2D texture
  EXPECT_EQ(a->ref_count, 3);
  EXPECT_EQ(a->kind, 1);

  EXPECT_EQ(m.get_texture("nothing", 1, 0, 0), nullptr);
  EXPECT_EQ(m.get_texture(nullptr, 1, 0, 0), nullptr);
  EXPECT_EQ(m.get_texture("floor", 4, 0, 0), nullptr);
  EXPECT_EQ(m.named.size(), 1);
  EXPECT_EQ(m.unnamed.size(), 0);
  a->release();
  a->release();
}

// The lookup ignores an extension in the name; the texture keeps the name
// as asked for, so the bare name is a texture of its own.
TEST_F(TextureManagerTest, NameWithExtensionLoadsThePreferredFile) {
  put("TEXTURE/wall.dds", dds(8, 1, 1));
  put("TEXTURE/wall.tga", tga(4, 4));
  start();
  Texture* t = m.get_texture("wall.tga", 1, 0, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 8u);
  EXPECT_STREQ(t->name, "wall.tga");
  Texture* u = m.get_texture("wall", 1, 0, 0);
  EXPECT_NE(u, t);
  EXPECT_EQ(u->width, 8u);
  EXPECT_EQ(m.named.size(), 2);
}

TEST_F(TextureManagerTest, ArchiveRecordsReadNowAndInTheBackground) {
  put("TEXTURE/PACK.RES", kvtools::make_res_lx({{"crate.tga", tga(16, 16)}, {"barrel.dds", dds(8, 2, 2)}}));
  put("TEXTURE/ITEM/crate.tga", tga(4, 4));
  start();
  Texture* crate = m.get_texture("crate", 1, 0, 0);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->width, 16u);  // the archive record beats the loose file

  Texture* barrel = m.get_texture("barrel", 1, 1, 0);
  ASSERT_NE(barrel, nullptr);
  EXPECT_FALSE(barrel->is_loaded());
  EXPECT_EQ(barrel->ref_count, 2);  // the caller's and the read's
  EXPECT_EQ(m.pending.size(), 1);
  m.finish_reads(0);
  EXPECT_TRUE(barrel->is_loaded());
  EXPECT_EQ(barrel->read_request, nullptr);
  EXPECT_EQ(barrel->ref_count, 1);
  EXPECT_EQ(level_count(barrel), 2u);
  EXPECT_EQ(m.pending.size(), 0);
}

// Level counts: the manager's setting when not 0, else a DDS header's count
// (0 counts as 1), else a full chain.
TEST_F(TextureManagerTest, LevelCounts) {
  put("TEXTURE/zero.dds", dds(8, 1, 0));
  put("TEXTURE/three.dds", dds(8, 3, 3));
  put("TEXTURE/plain.tga", tga(8, 8));
  start();
  struct Case {
    const char* name;
    i32 setting;
    u32 levels;
  };
  const Case cases[] = {{"zero", 0, 1}, {"three", 0, 3}, {"plain", 0, 4}, {"plain", 2, 2}, {"three", 1, 1}};
  for (const Case& c : cases)
    for (u8 background : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << " setting " << c.setting << " background " << int(background));
      m.mip_levels = c.setting;
      Texture* t = m.get_texture(c.name, 1, background, 0);
      ASSERT_NE(t, nullptr);
      m.wait_all_reads();
      EXPECT_TRUE(t->is_loaded());
      EXPECT_EQ(level_count(t), c.levels);
      EXPECT_EQ(t->levels, c.levels);
      m.parking = 0;
      m.release_texture(t);
      m.parking = 1;
    }
}

TEST_F(TextureManagerTest, CubeMapsAndBumpMaps) {
  put("TEXTURE/sky.dds", dds(8, 1, 1, true));
  put("TEXTURE/bumps.tga", tga(8, 8));
  put("TEXTURE/ripples.tga", tga(4, 4));
  start();
  Texture* sky = m.get_texture("sky", 2, 0, 0);
  ASSERT_NE(dynamic_cast<CubeTexture*>(sky), nullptr);
  EXPECT_TRUE(sky->is_loaded());
  EXPECT_EQ(sky->kind, 2);
  EXPECT_EQ(sky->memory_size(), 8u * 8u * 4u * 6u);

  for (u8 background : {0, 1}) {
    Texture* bump = m.get_texture(background ? "ripples" : "bumps", 3, background, 0);
    m.wait_all_reads();
    auto* b = dynamic_cast<BumpTexture*>(bump);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->is_loaded());
    EXPECT_EQ(b->kind, 2);
    D3DSURFACE_DESC d;
    ASSERT_EQ(b->texture->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_EQ(d.Format, D3DFMT_V8U8);
  }
}

// Background reads that fail, come back short or cannot be decoded leave
// the texture registered and unloaded; each failure is logged once.
TEST_F(TextureManagerTest, FailedBackgroundReads) {
  put("TEXTURE/garbage.tga", Bytes(40, 0x5A));
  put("TEXTURE/vanished.tga", tga(4, 4));
  put("TEXTURE/short.dds", Bytes{'D', 'D', 'S', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put("TEXTURE/gone.dds", dds(8, 1, 1, true));
  start();
  std::vector<std::string> log;
  auto previous = plat::set_debug_output_capture([&](const std::string& line) {
    if (line.rfind("Cannot read texture", 0) == 0) log.push_back(line);
  });
  ASSERT_EQ(std::remove((dir_ + "/TEXTURE/vanished.tga").c_str()), 0);

  std::vector<Texture*> textures;
  for (const char* name : {"garbage", "vanished", "short"}) textures.push_back(m.get_texture(name, 1, 1, 0));
  m.wait_all_reads();
  for (Texture* t : textures) {
    SCOPED_TRACE(t->name);
    EXPECT_FALSE(t->is_loaded());
    EXPECT_EQ(t->read_failed, 1);
    EXPECT_EQ(t->base_texture, nullptr);  // drawn untextured
    EXPECT_EQ(t->transparency(), -2);
    EXPECT_EQ(t->alpha_bits(), -2);
    EXPECT_EQ(m.get_texture(t->name, 1, 1, 0), t);  // still registered, not read again
    EXPECT_EQ(t->ref_count, 2);
  }
  m.wait_all_reads();
  EXPECT_EQ(log.size(), 3u);
  for (Texture* t : textures) t->release();

  // A cube file is looked for before its read starts.
  ASSERT_EQ(std::remove((dir_ + "/TEXTURE/gone.dds").c_str()), 0);
  kvtest::BoxRecorder boxes;
  Texture* gone = m.get_texture("gone", 2, 1, 0);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(gone->read_request, nullptr);
  EXPECT_EQ(gone->ref_count, 1);
  EXPECT_EQ(m.pending.size(), 0);
  EXPECT_EQ(log.size(), 4u);
  plat::set_debug_output_capture(previous);

  EXPECT_FATAL(m.get_texture("garbage.tga", 1, 0, 0), "Cannot read texture TEXTURE");
}

TEST_F(TextureManagerTest, FinishReadsTwoPerFrameUrgentFirst) {
  for (int i = 0; i < 10; ++i) put("TEXTURE/t" + std::to_string(i) + ".tga", tga(2, 2));
  start();
  std::vector<Texture*> asked;
  for (int i = 0; i < 10; ++i) asked.push_back(m.get_texture(("t" + std::to_string(i)).c_str(), 1, 1, 0));
  ASSERT_EQ(m.pending.size(), 10);  // every read is done already (no reader thread)
  const std::vector<Texture*> order(m.pending.data(), m.pending.data() + 10);

  m.finish_reads(0);
  EXPECT_TRUE(order[0]->is_loaded());
  EXPECT_TRUE(order[1]->is_loaded());
  ASSERT_EQ(m.pending.size(), 8);
  EXPECT_EQ(std::vector<Texture*>(m.pending.data(), m.pending.data() + 8),
            std::vector<Texture*>(order.begin() + 2, order.end()));

  // Three urgent ones at the end: two are served and nothing else; the one
  // left over loses a step of urgency.
  for (int i = 7; i < 10; ++i) EXPECT_EQ(order[i]->set_read_priority(10), 1);
  m.finish_reads(0);
  EXPECT_TRUE(order[7]->is_loaded());
  EXPECT_TRUE(order[8]->is_loaded());
  EXPECT_FALSE(order[2]->is_loaded());
  EXPECT_EQ(order[9]->read_urgency, 1);
  EXPECT_EQ(m.pending.size(), 6);

  m.wait_all_reads();
  EXPECT_EQ(m.pending.size(), 0);
  for (Texture* t : asked) {
    EXPECT_TRUE(t->is_loaded());
    EXPECT_EQ(t->ref_count, 1);
  }
  m.wait_all_reads();  // nothing in progress: returns at once
}

TEST_F(TextureManagerTest, ReadsOnTheReaderThread) {
  put("TEXTURE/far.tga", tga(8, 8));
  start();
  async_file_man.init();
  Texture* t = m.get_texture("far", 1, 1, 0);
  ASSERT_NE(t, nullptr);
  m.wait_all_reads();
  EXPECT_TRUE(t->is_loaded());
  EXPECT_EQ(t->width, 8u);
  async_file_man.deinit();
}

// A texture whose last outside reference goes is parked; the per-frame
// purge frees it once its stamp is past the age: stamp 1 lives through two
// purges, stamp -5000 through 5003.
TEST_F(TextureManagerTest, ParkingAndPurging) {
  put("TEXTURE/wall.tga", tga(2, 2));
  put("TEXTURE/floor.tga", tga(2, 2));
  put("TEXTURE/roof.tga", tga(2, 2));
  start();
  Texture* t = m.get_texture("wall", 1, 0, 0);
  EXPECT_EQ(m.release_texture(t), 0);
  EXPECT_EQ(m.find_texture("wall"), t);
  EXPECT_EQ(t->ref_count, 1);
  EXPECT_EQ(m.parked.size(), 1);
  m.purge_unused(2);
  m.purge_unused(2);
  EXPECT_EQ(m.find_texture("wall"), t);
  m.purge_unused(2);
  EXPECT_EQ(m.find_texture("wall"), nullptr);
  EXPECT_EQ(m.parked.size(), 0);

  t = m.get_texture("wall", 1, 0, 0);
  m.use_stamp = -5000;
  m.release_texture(t);
  m.use_stamp = 1;
  EXPECT_EQ(t->last_use, -5000);
  for (int i = 0; i < 5003; ++i) m.purge_unused(2);
  EXPECT_EQ(m.find_texture("wall"), t);
  m.purge_unused(2);
  EXPECT_EQ(m.find_texture("wall"), nullptr);

  // Taken again while parked: stamped anew, the parked reference runs out
  // and the caller's keeps it; its last release parks it again.
  t = m.get_texture("wall", 1, 0, 0);
  m.release_texture(t);
  EXPECT_EQ(m.get_texture("wall", 1, 0, 0), t);
  EXPECT_EQ(t->ref_count, 2);
  for (int i = 0; i < 3; ++i) m.purge_unused(2);
  EXPECT_EQ(t->ref_count, 1);
  EXPECT_EQ(m.parked.size(), 0);
  m.release_texture(t);
  EXPECT_EQ(m.parked.size(), 1);

  // Purging with 0 frees every parked texture nobody else holds.
  Texture* floor = m.get_texture("floor", 1, 0, 0);
  Texture* roof = m.get_texture("roof", 1, 0, 0);
  m.release_texture(floor);
  m.release_texture(roof);
  m.add_ref(roof);
  m.purge_unused(0);
  EXPECT_EQ(m.find_texture("wall"), nullptr);
  EXPECT_EQ(m.find_texture("floor"), nullptr);
  EXPECT_EQ(m.find_texture("roof"), roof);
  EXPECT_EQ(roof->ref_count, 1);

  // With parking off the last release frees at once.
  m.parking = 0;
  EXPECT_EQ(m.release_texture(roof), 1);
  EXPECT_EQ(m.named.size(), 0);
}

TEST_F(TextureManagerTest, EqualNamesAndRenaming) {
  m.parking = 0;
  auto named = [&](const char* name) {
    Texture* t = m.new_texture2d();
    t->set_name(name);
    return t;
  };
  Texture* a = named("aaa");
  Texture* dup1 = named("dup");
  Texture* z = named("zzz");
  Texture* dup2 = named("DUP");
  Texture* dup3 = named("dup");
  ASSERT_EQ(m.named.size(), 5);
  EXPECT_EQ(m.find_texture("dup"), dup1);
  m.release_texture(dup2);
  EXPECT_EQ(m.named.size(), 4);
  EXPECT_EQ(m.find_texture("dup"), dup1);
  m.release_texture(dup1);
  EXPECT_EQ(m.find_texture("dup"), dup3);
  m.release_texture(dup3);
  EXPECT_EQ(m.find_texture("dup"), nullptr);
  EXPECT_EQ(m.named.size(), 2);

  // Names move a texture between the two lists.
  Texture* r = m.new_texture2d();
  EXPECT_EQ(m.unnamed.size(), 1);
  r->set_name("mmm");
  EXPECT_EQ(m.unnamed.size(), 0);
  EXPECT_EQ(m.named.data()[1], r);
  r->set_name("");
  EXPECT_EQ(m.unnamed.size(), 1);
  EXPECT_EQ(m.named.size(), 2);
  m.release_texture(r);
  EXPECT_EQ(m.unnamed.size(), 0);
  m.release_texture(a);
  m.release_texture(z);
}

TEST_F(TextureManagerTest, DeinitDropsOneReferencePerEntry) {
  put("TEXTURE/wall.tga", tga(2, 2));
  put("TEXTURE/floor.tga", tga(2, 2));
  put("TEXTURE/roof.tga", tga(2, 2));
  start();
  Texture* held = m.get_texture("wall", 1, 0, 0);
  m.add_ref(held);
  m.get_texture("floor", 1, 0, 0);
  m.get_texture("roof", 1, 1, 0);  // its read is still to be finished
  // Two loaded 2 x 2 chains of 32-bit texels; the pending one has nothing yet.
  EXPECT_EQ(m.total_memory(), 2u * (2u * 2u + 1u) * 4u);
  m.deinit();
  EXPECT_EQ(m.named.size(), 0);
  EXPECT_EQ(m.pending.size(), 0);
  EXPECT_EQ(held->ref_count, 1);
  EXPECT_EQ(held->owner, &m);
  held->release();
}

// Screen mode picks the interface folders, texture detail the order of the
// three texture roots.
TEST_F(TextureManagerTest, FoldersByScreenModeAndDetail) {
  put("INT6X4/panel.tga", tga(2, 2));
  put("INT6X4/INTERFACE/button.tga", tga(2, 2));
  put("INT8X6/panel.tga", tga(4, 4));
  put("INT8X6/INTERFACE/button.tga", tga(4, 4));
  put("TEXTUREL/ITEM/rock.tga", tga(2, 2));
  put("TEXTURE/rock.tga", tga(4, 4));
  put("TEXTUREH/MISC/rock.tga", tga(8, 8));
  struct Case {
    int mode, detail;
    u32 button, panel, rock;
  };
  for (const Case& c : {Case{3, 1, 2, 2, 4}, Case{1, 0, 4, 4, 2}, Case{0, 2, 4, 4, 8}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " detail " << c.detail);
    set_screen_mode(c.mode);
    game_config.texture_detail = u8(c.detail);
    start();
    m.parking = 0;
    for (auto [name, width] : {std::pair{"INTERFACE\\button", c.button}, {"panel", c.panel}, {"rock", c.rock}}) {
      Texture* t = m.get_texture(name, 1, 0, 0);
      ASSERT_NE(t, nullptr) << name;
      EXPECT_EQ(t->width, width) << name;
      m.release_texture(t);
    }
    EXPECT_EQ(m.get_texture("button", 1, 0, 0), nullptr);  // only in the INTERFACE group
    m.deinit();
    tex_dir.deinit();
  }
}

// What `make data` puts in TEXTURE\ loads through the manager.
TEST_F(TextureManagerTest, DemoTextureFolderLoads) {
  const std::string source = kvtest::source_dir();
  if (!fs::is_directory(fs::path(source) / "content" / "TEXTURE")) GTEST_SKIP() << "no content folder";
  for (kvtools::ContentRule& rule : kvtools::texture_content_rules()) kvtools::register_rule(std::move(rule));
  kvtools::build_content(fs::path(source) / "content" / "TEXTURE", fs::path(dir_) / "TEXTURE");
  start();
  struct Case {
    const char* name;
    i32 kind;
    u8 background;
    u32 width, levels;
  };
  const Case cases[] = {{"White_64x64", 1, 0, 64, 7},
                        {"env-reflection", 2, 0, 32, 6},
                        {"gradient", 1, 0, 256, 9},
                        {"FakeShadow", 1, 1, 256, 9},
                        {"LFlare", 3, 1, 64, 7}};
  std::vector<Texture*> textures;
  for (const Case& c : cases) textures.push_back(m.get_texture(c.name, c.kind, c.background, 0));
  m.wait_all_reads();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_NE(textures[i], nullptr);
    EXPECT_TRUE(textures[i]->is_loaded());
    EXPECT_EQ(textures[i]->width, cases[i].width);
    EXPECT_EQ(level_count(textures[i]), cases[i].levels);
  }
}
