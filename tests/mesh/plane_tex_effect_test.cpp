// Flip-book frames of texture-effect materials: elapsed-time stepping with
// its hold on frames that are not resident, clock-synchronous stepping, and
// the demo effect over the demo frame textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/tex_effect_res.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "lib/content_build.h"
#include "lib/texture_source.h"
#include "mesh/plane_material.h"
#include "mesh/plane_tex_effect.h"
#include "platform/file_io.h"
#include "platform/image/image.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// One effect whose variant 0 has `layers` layers of `frames` frames of the
// given durations, base name `base`; textures of the manager by name.
class TexEffectStepping : public ::testing::Test {
 protected:
  void SetUp() override {
    effect_ = TexEffect{};
    effect_.variant_count = 1;
    tex_effect_res.effects = &effect_;
    tex_effect_res.count = 1;
    material.init();
    material.shade_mode = 0x01000001;
  }
  void TearDown() override {
    material.release();
    texture_manager.deinit();
    tex_effect_res.effects = nullptr;
    tex_effect_res.count = 0;
  }

  void layers(i32 layers, i32 frames, std::vector<float> durations, const char* base = "flame") {
    durations_ = std::move(durations);
    effect_.layer_count[0] = i16(layers);
    for (i32 l = 0; l < layers; ++l) {
      effect_.frame_count[0][l] = frames;
      effect_.frame_times[0][l] = durations_.data();
      std::snprintf(effect_.texture_name[0][l], TexEffect::kNameSize, "%s", base);
    }
  }
  Texture* texture(const char* name) {
    Texture* t = texture_manager.find_texture(name);
    if (t) return t;
    t = texture_manager.new_texture2d();
    t->set_name(name);
    return t;
  }
  const char* stage_name(i32 s) const { return material.textures[s] ? material.textures[s]->name : "(none)"; }

  PlaneMaterial material{};

 private:
  TexEffect effect_{};
  std::vector<float> durations_;
};

}  // namespace

TEST_F(TexEffectStepping, ElapsedTimeSteppingCyclesThroughTheFrames) {
  layers(1, 4, {100, 100, 100, 100});
  for (const char* name : {"flame1", "flame2", "flame3", "flame4"}) texture(name);
  material.set_texture(0, texture("flame1"));
  // Never drawn before: the whole clock counts as elapsed.
  step_effect_frames_elapsed(material, 0, 1000);
  EXPECT_STREQ(stage_name(0), "flame2");
  EXPECT_EQ(material.stage_start_time(0), 1000u);
  struct Step {
    u32 clock;
    const char* frame;
  } steps[] = {{1099, "flame2"}, {1100, "flame3"}, {1200, "flame4"}, {1300, "flame1"}, {1400, "flame2"}};
  for (const Step& s : steps) {
    step_effect_frames_elapsed(material, 0, s.clock);
    EXPECT_STREQ(stage_name(0), s.frame) << s.clock;
  }
  // Frame textures stay parked long after their last use.
  EXPECT_EQ(material.textures[0]->last_use, -5000);
}

TEST_F(TexEffectStepping, FrameNumbersTheSteppingDidNotMake) {
  layers(1, 4, {100, 100, 100, 400});
  for (const char* name : {"flame1", "flame2", "flame3", "flame4"}) texture(name);
  struct Case {
    const char* start;
    u32 clock;
    const char* after;
  } cases[] = {
      {"torch", 100, "flame2"},                                // no base name: frame 1
      {"flame0", 100, "flame2"},                               // raised to 1
      {"flame9", 100, "flame9"},                               // counts as frame 4 and waits its 400 ms
      {"flame9", 400, "flame1"}, {"flame-3x", 100, "flame2"},  // a sign and no usable number
  };
  for (const Case& c : cases) {
    material.set_texture(0, texture(c.start));
    material.set_stage_start_time(0, 0);
    step_effect_frames_elapsed(material, 0, c.clock);
    EXPECT_STREQ(stage_name(0), c.after) << c.start << " at " << c.clock;
  }
}

TEST_F(TexEffectStepping, AFrameNotYetResidentIsHeldUpToHalfASecond) {
  layers(1, 3, {40, 40, 40});
  texture("flame1");
  material.set_texture(0, texture("flame1"));
  material.set_stage_start_time(0, 1000);
  step_effect_frames_elapsed(material, 0, 1399);  // 40 ms passed long ago, but flame2 is not there
  EXPECT_STREQ(stage_name(0), "flame1");
  EXPECT_EQ(material.stage_start_time(0), 1000u);
  step_effect_frames_elapsed(material, 0, 1400);  // ten durations: asked for now
  EXPECT_EQ(material.stage_start_time(0), 1400u);

  // A short duration holds ten of them.
  layers(1, 3, {20, 20, 20});
  material.set_texture(0, texture("flame1"));
  material.set_stage_start_time(0, 0);
  step_effect_frames_elapsed(material, 0, 199);
  EXPECT_EQ(material.stage_start_time(0), 0u);
  step_effect_frames_elapsed(material, 0, 200);
  EXPECT_EQ(material.stage_start_time(0), 200u);
}

TEST_F(TexEffectStepping, OneFrameOrNoEffect) {
  layers(2, 1, {100});
  texture("flame");
  material.set_texture(0, texture("flame"));
  step_effect_frames_elapsed(material, 0, 5000);
  EXPECT_STREQ(stage_name(0), "flame");
  EXPECT_STREQ(stage_name(1), "(none)");  // elapsed stepping never fills a one-frame stage
  step_effect_frames_clock(material, 0, 5000);
  EXPECT_STREQ(stage_name(0), "flame");
  EXPECT_STREQ(stage_name(1), "flame");  // the clock rule loads the base name itself

  // Unknown effects and variants are skipped.
  for (u32 mode : {0x01000002u, 0x01030001u, 0x00000001u}) {
    material.shade_mode = mode;
    material.set_texture(0, nullptr);
    step_effect_frames_clock(material, 0, 9000);
    EXPECT_STREQ(stage_name(0), "(none)") << std::hex << mode;
  }
}

TEST_F(TexEffectStepping, ClockSteppingKeepsStagesInStep) {
  layers(2, 3, {100, 100, 100});
  for (const char* name : {"flame1", "flame2", "flame3"}) texture(name);
  material.set_texture(0, texture("flame3"));
  material.set_texture(1, texture("flame1"));
  // Both stages show the frame the clock gives, whatever they showed.
  step_effect_frames_clock(material, 0, 1234);  // 12 % 3 + 1
  EXPECT_STREQ(stage_name(0), "flame1");
  EXPECT_STREQ(stage_name(1), "flame1");
  step_effect_frames_clock(material, 0, 1299);
  EXPECT_EQ(material.stage_start_time(0), 1234u);
  step_effect_frames_clock(material, 0, 1300);
  EXPECT_STREQ(stage_name(0), "flame2");
  EXPECT_STREQ(stage_name(1), "flame2");

  // Names are compared in upper case, on copies: "xFLAMe2" is frame 2,
  // whose second-long duration has not run out.
  layers(2, 3, {100, 1000, 100});
  material.set_texture(0, texture("xFLAMe2"));
  step_effect_frames_clock(material, 0, 1400);
  EXPECT_STREQ(stage_name(0), "xFLAMe2");
  step_effect_frames_clock(material, 0, 2000);
  EXPECT_STREQ(stage_name(0), "flame3");  // 2 % 3 + 1
  EXPECT_STREQ(texture("xFLAMe2")->name, "xFLAMe2");

  // Durations below a millisecond step every millisecond.
  layers(1, 3, {0.25f, 0.25f, 0.25f});
  step_effect_frames_clock(material, 0, 10);  // 10 % 3 + 1
  EXPECT_STREQ(stage_name(0), "flame2");
}

TEST(TexEffectDemo, NeonFramesStepThroughTheDemoFrameTextures) {
  const std::string source = kvtest::source_dir();
  if (!fs::is_directory(fs::path(source) / "content")) GTEST_SKIP() << "no content folder";
  const fs::path root(source);

  // The frame textures are built from the demo sources, three flat colours.
  const std::string dir = kvtest::fresh_dir("neon_frames");
  for (kvtools::ContentRule& rule : kvtools::texture_content_rules()) kvtools::register_rule(std::move(rule));
  kvtools::build_content(root / "content" / "TEXTURE" / "MISC", fs::path(dir) / "MISC");
  std::vector<std::vector<u8>> colours;
  for (const char* name : {"celshade1.TGA", "celshade2.TGA", "celshade3.TGA"}) {
    std::vector<u8> bytes;
    ASSERT_TRUE(plat::read_whole_file((fs::path(dir) / "MISC" / name).c_str(), bytes)) << name;
    plat::image::Image image;
    std::string error;
    ASSERT_TRUE(plat::image::load_image(bytes.data(), bytes.size(), image, error)) << error;
    const std::vector<u8>& level = image.level(0, 0);
    colours.emplace_back(level.begin(), level.begin() + 4);
    for (size_t i = 0; i + 4 <= level.size(); i += 4)
      ASSERT_TRUE(std::equal(level.begin() + i, level.begin() + i + 4, colours.back().begin())) << name;
  }
  EXPECT_NE(colours[0], colours[1]);
  EXPECT_NE(colours[1], colours[2]);
  EXPECT_NE(colours[0], colours[2]);

  // The demo effect script.
  // The demo effect script, with the line ends the archive gives it.
  const std::string script =
      kvtools::to_crlf(kvtools::read_text_file(root / "content" / "RESOURCE" / "texteff.res.scripts" / "03-neon"));
  TexEffect effects[3] = {};
  TexEffectRes::read_script(effects[2], script.data(), u32(script.size()));
  ASSERT_STREQ(effects[2].name, "neon_frames");
  tex_effect_res.effects = effects;
  tex_effect_res.count = 3;
  const float* d = effects[2].frame_times[0][0];

  PlaneMaterial m;
  m.init();
  m.shade_mode = 0x01000003;
  Texture* first = texture_manager.new_texture2d();
  first->set_name("celshade");
  m.set_texture(0, first);
  // Resident frames: each shown for its own duration.
  for (const char* name : {"celshade1", "celshade2", "celshade3"}) texture_manager.new_texture2d()->set_name(name);
  u32 clock = 10000;
  step_effect_frames_elapsed(m, 0, clock);
  EXPECT_STREQ(m.textures[0]->name, "celshade2");
  for (auto [frame, next] : {std::pair{1, "celshade3"}, {2, "celshade1"}, {0, "celshade2"}}) {
    step_effect_frames_elapsed(m, 0, clock + u32(d[frame]) - 1);
    EXPECT_STRNE(m.textures[0]->name, next);
    clock += u32(d[frame]);
    step_effect_frames_elapsed(m, 0, clock);
    EXPECT_STREQ(m.textures[0]->name, next);
  }
  m.release();
  texture_manager.deinit();

  // Frames not resident: the first is held for up to 500 ms.
  m.init();
  m.shade_mode = 0x01000003;
  first = texture_manager.new_texture2d();
  first->set_name("celshade");
  m.set_texture(0, first);
  m.set_stage_start_time(0, 10000);
  step_effect_frames_elapsed(m, 0, 10499);
  EXPECT_STREQ(m.textures[0]->name, "celshade");
  step_effect_frames_elapsed(m, 0, 10500);
  EXPECT_EQ(m.stage_start_time(0), 10500u);
  m.release();
  texture_manager.deinit();
  for (auto& row : effects[2].frame_times)
    for (float* times : row)
      if (times) MEM_DEL(times);
  tex_effect_res.effects = nullptr;
  tex_effect_res.count = 0;
}
