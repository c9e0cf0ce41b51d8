// The demo data's texture scripts, built as the data build builds them,
// load, and every texture an effect names is one of the demo textures.
#include <cstdlib>
#include <filesystem>
#include <set>

#include "gfx/tex_ctrl_res.h"
#include "gfx/tex_curve.h"
#include "gfx/tex_effect_res.h"
#include "gfx/tex_tran_res.h"
#include "lib/content_build.h"
#include "tex_script_fixture.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

using TexScriptDemo = texscript::ScriptTest;

// The alias adds no teardown for the three resources, so the test releases them itself at the end.
TEST_F(TexScriptDemo, DemoTextureScriptsLoad) {
  const std::string source = kvtest::source_dir();
  if (!fs::is_directory(fs::path(source) / "content" / "RESOURCE")) GTEST_SKIP() << "no content folder";
  const fs::path content = fs::path(source) / "content";
  // Each archive is packed from a folder named after it, such as texteff.res.scripts.
  for (const char* name : {"texteff.res", "textctrl.res", "textran.res"})
    kvtest::write_file(std::string("RESOURCE/") + name,
                       kvtools::pack_script_folder(content / "RESOURCE" / (std::string(name) + ".scripts")));
  // Transform descriptions are loose files, so they are copied with their subfolders kept and
  // their line ends turned into CR LF.
  for (const auto& e : fs::recursive_directory_iterator(content / "RESOURCE"))
    if (e.is_regular_file() && kvtools::ends_with_nocase(e.path().filename().string(), ".TTI"))
      kvtest::write_text(("RESOURCE" / fs::relative(e.path(), content / "RESOURCE")).string(),
                         kvtools::to_crlf(kvtools::read_text_file(e.path())));

  // The base names of the demo textures.
  std::set<std::string> textures;
  // The name is cut at its first dot, so "glass.texgen" would be entered as "glass".
  for (const auto& e : fs::recursive_directory_iterator(content / "TEXTURE")) {
    std::string n = e.path().filename().string();
    if (e.is_regular_file() && kvtools::ends_with_nocase(n, ".texgen")) textures.insert(n.substr(0, n.find('.')));
  }

  tex_effect_res.init();
  // The exact count goes with the ten names below; an effect added to the demo data changes both.
  EXPECT_EQ(tex_effect_res.count, 10);
  for (const char* name : {"water_scroll", "sign_blink", "neon_frames", "conveyor", "glass", "tower_glow",
                           "WaterNormal", "WaterBump", "WaterBumpR", "WaterBumpRH"})
    EXPECT_NE(tex_effect_res.find_effect(name), 0) << name;
  // Ids run from 1 to count inclusive, while variants and layers count from 0.
  for (i32 id = 1; id <= tex_effect_res.count; ++id) {
    const TexEffect* e = tex_effect_res.get(id);
    ASSERT_GT(e->variant_count, 0) << e->name;
    for (i32 v = 0; v < e->variant_count; ++v) {
      ASSERT_GT(e->layer_count[v], 0) << e->name;
      for (i32 l = 0; l < e->layer_count[v]; ++l) {
        // The set compares with regard to case, so a script has to spell a texture just as its
        // file is spelled.
        EXPECT_TRUE(textures.count(e->texture_name[v][l])) << e->name << ": " << e->texture_name[v][l];
        EXPECT_NE(e->u_scale[v][l], 0.0f) << e->name;  // every item read in step
      }
    }
  }
  const TexEffect* neon = tex_effect_res.get(tex_effect_res.find_effect("neon_frames"));
  ASSERT_EQ(neon->frame_count[0][0], 3);
  EXPECT_FLOAT_EQ(neon->frame_times[0][0][1], 500.0f);

  tex_ctrl_res.init();
  EXPECT_EQ(tex_ctrl_res.count, 2);
  // find gives the id that get takes, so the record is reached by name and not by its place in the
  // archive.
  EXPECT_EQ(tex_ctrl_res.get(tex_ctrl_res.find("blink_slow"))->period, 3000);

  tex_tran_res.init();
  TexTranModel* belt = tex_tran_res.find_model("belt", 0);
  ASSERT_NE(belt, nullptr);
  EXPECT_NE(belt->get_anim(0, "run"), nullptr);
  EXPECT_NE(belt->get_anim(0, "stop"), nullptr);
  TexTranModel* fan = tex_tran_res.find_model("ceiling_fan", 0);
  ASSERT_NE(fan, nullptr);
  EXPECT_EQ(fan->curves.size(), 5);
  // With a null name the animation is picked by its number, here 1; the belt's animations above
  // are picked by name.
  TexAnimUV* sweep = fan->get_anim(1, nullptr);
  ASSERT_NE(sweep, nullptr);
  EXPECT_EQ(sweep->entries.size(), 2);
  // 2 is D3DTADDRESS_MIRROR.
  EXPECT_EQ(sweep->entries[0]->address_v, 2u);

  tex_tran_res.deinit();
  tex_ctrl_res.deinit();
  tex_effect_res.deinit();
}
