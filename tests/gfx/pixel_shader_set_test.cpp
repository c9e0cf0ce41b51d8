// The pixel shader set: which file a request needs, loading each shader
// once, failures that fall back to the fixed-function pipeline, ids after a
// release, and the set the device wrapper owns.
#include <array>
#include <vector>

#include "gfx/shader_param_set.h"
#include "platform/debug_output.h"
#include "pixel_shader_test_util.h"

using namespace pstest;

namespace {

HdrPassState hdr_state_value;
ShaderView request_view;

// One request with the surroundings it is made in. The defaults describe a plain one: cube maps
// on, six device planes, clipping off, no view. The cases name their fields, and C++ wants those
// in declaration order, so a field moved here breaks cases that use it.
struct Request {
  const char* what;
  u32 stage;
  u32 flags = 0;
  u8 format = 1;
  u8 cube = 1, specular = 0, extra_bump = 0;
  u32 quality = 0;
  bool device_specular = false;
  DWORD clip = 0;
  // Counts only while `clip` is set: with planes on the device the device clips, with 0 a shader
  // has to.
  i32 planes = 6;
  bool view = false, float_map = false;
  i32 hdr_pass = 0;
  const char* file = "";  // "": no shader
};

}  // namespace

class PixelShaderSelectTest : public PixelShaderTest {
 protected:
  // Puts the whole request into the settings, device and set, then asks for class and file without
  // loading anything, so no .pso needs to exist. Each field is written on each call, and a case
  // therefore inherits nothing from the one before it.
  std::string chosen(const Request& r) {
    game_config.shader_switch1 = r.cube;
    game_config.shader_switch2 = r.specular;
    game_config.shader_switch3 = r.extra_bump;
    game_config.quality_level = r.quality;
    // One field drives both device switches; a case with only one of them on cannot be written.
    s.shader_request = s.object_switch = r.device_specular ? 1 : 0;
    s.device->SetRenderState(D3DRS_CLIPPLANEENABLE, r.clip);
    s.clip_planes = r.planes;
    request_view.float_shadow_map = r.float_map;
    // The floating-map flag is set even without a view, which lets a case show that the flag has
    // no effect when the set has no current view.
    set->current_view = r.view ? &request_view : nullptr;
    hdr_state_value.pass = r.hdr_pass;
    u32 mode = r.stage;
    // The class comes first because choosing it may replace the mode: stage 17 becomes 14, and
    // `file_name` must see the 14 to give cubemap.pso.
    u32 klass = set->choose_class(r.format, mode, r.flags);
    char name[PixelShaderSet::kNameSize];
    // No class and no file for the class both read as the empty string, the default of
    // `Request::file`.
    if (klass == PSC_NONE || !set->file_name(klass, mode, r.hdr_pass, name, sizeof name)) return "";
    return name;
  }
};

TEST_F(PixelShaderSelectTest, RequestsChooseTheirFiles) {
  set->hdr = &hdr_state_value;
  // Flags add up, and the combined cases show which wins. 0x24000 is 0x20000 with the shadow flag
  // 0x4000 and gives the past mood filter; 0x60000 adds 0x40000 to 0x20000 and gives black and
  // white; 0x6000 is receiver plus shadow and gives the receiver's file. In the last case 0x1C000
  // contains 0x10000, which suppresses even the 0x40000 filter.
  const Request cases[] = {
      {.what = "plain texture", .stage = 1},
      {.what = "cube map", .stage = 14, .file = "SHADER\\cubemap.pso"},
      {.what = "17 falls back to 14", .stage = 17, .file = "SHADER\\cubemap.pso"},
      {.what = "17 with both device switches",
       .stage = 17,
       .device_specular = true,
       .file = "SHADER\\cubemap+lightmap.pso"},
      {.what = "18 falls back to 16, specular",
       .stage = 18,
       .specular = 1,
       .file = "SHADER\\cubemap+self+specular.pso"},
      {.what = "cube maps off", .stage = 15, .cube = 0},
      {.what = "glow family", .stage = 0x03000204, .file = "SHADER\\gloweff.pso"},
      {.what = "glow bound", .stage = 31, .file = "SHADER\\glowbnd.pso"},
      {.what = "glow clip", .stage = 32, .file = "SHADER\\glowclip.pso"},
      {.what = "blend4", .stage = 36, .file = "SHADER\\blend4.pso"},
      {.what = "object glow V", .stage = 59, .file = "SHADER\\objglow-vblur.pso"},
      {.what = "shadow only", .stage = 61, .file = "SHADER\\shadowso.pso"},
      {.what = "dot3 from 9", .stage = 9, .file = "SHADER\\dot3-v1.pso"},
      {.what = "dot3 50, specular only", .stage = 50, .specular = 1, .file = "SHADER\\dot3-v2.pso"},
      {.what = "dot3 50, bump only", .stage = 50, .extra_bump = 1, .file = "SHADER\\dot3-v3.pso"},
      {.what = "dot3 50, both", .stage = 50, .specular = 1, .extra_bump = 1, .file = "SHADER\\dot3-v4.pso"},
      {.what = "dot3 49 without the bump switch", .stage = 49, .file = "SHADER\\dot3-v1.pso"},
      {.what = "dot3 without cube maps", .stage = 48, .cube = 0},
      // Clip planes done in the shader.
      {.what = "clip: device without planes", .stage = 1, .clip = 1, .planes = 0, .file = "SHADER\\clip_at.pso"},
      {.what = "clip: format 7", .stage = 0x20000, .format = 7, .clip = 1, .file = "SHADER\\clip_am.pso"},
      {.what = "clip: 0x20020", .stage = 0x20020, .clip = 1, .planes = 0, .file = "SHADER\\clip_at.pso"},
      {.what = "clip: planes on the device", .stage = 1, .clip = 1},
      {.what = "clip: no file for stage mode 2", .stage = 2, .format = 7, .clip = 1},
      {.what = "clip: planes off", .stage = 1, .planes = 0},
      // Shadows: the floating map folder when the view asks for it.
      {.what = "shadowed 20, floating map",
       .stage = 20,
       .flags = 0x4000,
       .view = true,
       .float_map = true,
       .file = "SHADER\\shadowmf/shmf4.pso"},
      {.what = "shadowed 20, 8-bit map",
       .stage = 20,
       .flags = 0x4000,
       .view = true,
       .file = "SHADER\\shadowmi/shmf4.pso"},
      {.what = "shadowed without a view",
       .stage = 20,
       .flags = 0x4000,
       .float_map = true,
       .file = "SHADER\\shadowmi/shmf4.pso"},
      {.what = "shadowed plain", .stage = 0, .flags = 0x4000, .file = "SHADER\\shadowmi/none.pso"},
      {.what = "shadowed cube map, cube maps off",
       .stage = 14,
       .flags = 0x4000,
       .cube = 0,
       .file = "SHADER\\shadowmi/shmf2.pso"},
      {.what = "shadowed cube map", .stage = 15, .flags = 0x4000, .file = "SHADER\\shadowmi/cubemap+shadow+dye.pso"},
      {.what = "soft shadowed cube map",
       .stage = 14,
       .flags = 0x4000,
       .quality = 4,
       .file = "SHADER\\shadowmi/cubemap+softshadow.pso"},
      {.what = "shadowed dot3", .stage = 48, .flags = 0x4000, .specular = 1, .file = "SHADER\\shadowmi/shmf11-2.pso"},
      {.what = "shadowed lightmap", .stage = 13, .flags = 0x4000, .file = "SHADER\\shadowmi/lightmap+self+shadow.pso"},
      {.what = "shadowed reflection",
       .stage = 55,
       .flags = 0x4000,
       .file = "SHADER\\shadowmi/shadow+plane_reflection_cubemap.pso"},
      {.what = "shadowed 0x20000", .stage = 0x20000, .flags = 0x4000, .file = "SHADER\\shadowmi/shmf3.pso"},
      {.what = "shadowed 0x20012", .stage = 0x20012, .flags = 0x4000, .file = "SHADER\\shadowmi/none.pso"},
      {.what = "shadowed 0x20003", .stage = 0x20003, .flags = 0x4000},
      {.what = "shadowed 0x10044", .stage = 0x10044, .flags = 0x4000, .file = "SHADER\\shadowmi/none.pso"},
      {.what = "shadowed 0x10005", .stage = 0x10005, .flags = 0x4000},
      {.what = "shadowed 40", .stage = 40, .flags = 0x4000},
      {.what = "shadowed effect", .stage = 0x01000003, .flags = 0x4000},
      {.what = "shadowed glow keeps its class", .stage = 31, .flags = 0x4000, .file = "SHADER\\glowbnd.pso"},
      {.what = "receiver", .stage = 1, .flags = 0x2000, .file = "SHADER\\shadowmi/shmfr.pso"},
      {.what = "receiver, 0x20000", .stage = 0x20000, .flags = 0x6000, .file = "SHADER\\shadowmi/shmfr3.pso"},
      // The high-dynamic-range chain by its pass.
      {.what = "tone mapping", .stage = 0, .flags = 0x8000, .hdr_pass = 10, .file = "SHADER\\hdr-tonemapping.pso"},
      {.what = "bright pass", .stage = 0, .flags = 0x8000, .hdr_pass = 2, .file = "SHADER\\hdr-brightpass-0.pso"},
      {.what = "a pass without a shader", .stage = 0, .flags = 0x8000, .hdr_pass = 6},
      {.what = "only class 0 takes the pass",
       .stage = 14,
       .flags = 0x8000,
       .hdr_pass = 10,
       .file = "SHADER\\cubemap.pso"},
      // Colour filters win over everything but 0x10000.
      {.what = "past mood", .stage = 14, .flags = 0x24000, .file = "SHADER\\pastmood.pso"},
      {.what = "black and white wins", .stage = 1, .flags = 0x60000, .file = "SHADER\\blacknwhite.pso"},
      {.what = "no shader at all", .stage = 31, .flags = 0x1C000 | 0x40000},
  };
  // EXPECT lets the remaining cases run after a mismatch, and `what` tells which one it was.
  for (const Request& r : cases) EXPECT_EQ(chosen(r), r.file) << r.what;

  // Comes after the loop, since nothing sets it back and each later request would find no shader.
  s.ps_major = 0;
  // Stage 31 gives glowbnd.pso in the table above, so the empty answer can only come from the
  // missing pixel shader support.
  EXPECT_EQ(chosen({.what = "no pixel shaders", .stage = 31}), "");
}

TEST_F(PixelShaderSelectTest, TheDeviceCanChooseTheFloatingMap) {
  // The view's own flag stays false in both requests below, so the floating folder is the doing of
  // this device field.
  s.rt_g16r16 = 1;
  EXPECT_EQ(chosen({.what = "", .stage = 20, .flags = 0x4000, .view = true}), "SHADER\\shadowmf/shmf4.pso");
  // Without a view the field has no effect, and the 8-bit folder is used.
  EXPECT_EQ(chosen({.what = "", .stage = 20, .flags = 0x4000}), "SHADER\\shadowmi/shmf4.pso");
}

TEST_F(PixelShaderTest, ShadersLoadOnceAndIdsRestartAfterARelease) {
  // The two files differ on purpose: this one declares a constant and so gets a constant table,
  // the other declares none.
  write_shader("SHADER/blacknwhite.pso", shader_source("// @const weights c0\n"));
  write_shader("SHADER/glowbnd.pso", shader_source(""));

  // The arguments are vertex format, blend mode, stage mode and flags.
  PixelShaderEntry* bw = set->select(1, 0, 1, 0x40000);
  ASSERT_NE(bw, nullptr);
  EXPECT_EQ(bw->id, 0);
  EXPECT_EQ(bw->klass, PSC_BLACK_WHITE);
  EXPECT_NE(bw->shader, nullptr);
  EXPECT_NE(bw->table, nullptr);
  // Parameter records belong to the passes of the high-dynamic-range chain; a colour filter has
  // none even though it has a table.
  EXPECT_EQ(bw->params, nullptr);
  // Comparing pointers shows that the stored entry came back and the file was not loaded a second
  // time.
  EXPECT_EQ(set->select(1, 7, 1, 0x40000), bw);  // the blend mode plays no part
  EXPECT_EQ(set->entries.size(), 1);
  // Another stage mode is another entry, even of the same file.
  PixelShaderEntry* bw2 = set->select(1, 0, 2, 0x40000);
  ASSERT_NE(bw2, nullptr);
  EXPECT_EQ(bw2->id, 1);
  PixelShaderEntry* glow = set->select(1, 0, 31, 0);
  ASSERT_NE(glow, nullptr);
  // Ids follow the order of creation across all classes: 0 and 1 went to the two filter entries.
  EXPECT_EQ(glow->id, 2);
  EXPECT_EQ(glow->table, nullptr);  // code without a constant table
  // Three entries in room for four: the storage grows ahead of need.
  EXPECT_EQ(set->entries.capacity(), 4);

  // The entries go with the set's contents, so `bw`, `bw2` and `glow` must not be used after this
  // call.
  set->release_all();
  EXPECT_EQ(set->entries.size(), 0);
  // The array's own storage is given back too, not just emptied.
  EXPECT_EQ(set->entries.data(), nullptr);
  PixelShaderEntry* again = set->select(1, 0, 31, 0);
  ASSERT_NE(again, nullptr);
  // The same request had id 2 before the release. An id is therefore only good until the next
  // release and must not be kept across one.
  EXPECT_EQ(again->id, 0);
}

TEST_F(PixelShaderTest, MissingOrDamagedFilesGiveNoShader) {
  // One good shader compiled in memory; the damaged files are cut from it or made up, and the last
  // step writes it nearly whole.
  std::vector<u8> code = kvtools::compile_shader_source(shader_source(""), "t.psh", ".");
  EXPECT_EQ(set->select(1, 0, 31, 0), nullptr);  // no file
  // From nothing at all, through less than one 4-byte word, to code cut off halfway and words that
  // are no shader.
  const std::vector<std::vector<u8>> damaged = {
      {},
      {1, 2, 3},
      std::vector<u8>(code.begin(), code.begin() + code.size() / 2),  // no end token
      std::vector<u8>(64, 0xEE),
  };
  // Each damaged file takes the same name, which works because a failed load leaves nothing behind
  // for the next one to find.
  for (const auto& bytes : damaged) {
    kvtest::write_file("SHADER/glowbnd.pso", bytes);
    EXPECT_EQ(set->select(1, 0, 31, 0), nullptr) << bytes.size();
  }
  // Code that holds a preshader is refused before the device sees it, and
  // the debug channel names the file.
  std::vector<std::string> lines;
  auto previous = plat::set_debug_output_capture([&](const std::string& line) { lines.push_back(line); });
  // The first word of the code, its version, has to stay in front, so the preshader block goes in
  // right after it.
  std::vector<u8> preshader(code.begin(), code.begin() + 4);
  for (u32 word : {0x0003FFFEu, 0x53455250u, 0x46580201u, 0x0000FFFFu}) {
    // Words are stored low byte first: 0x0003FFFE goes out as FE FF 03 00.
    for (int b = 0; b < 4; ++b) preshader.push_back(u8(word >> (8 * b)));
  }
  // The rest of the good shader follows unchanged, so the inserted block is the only reason to
  // refuse it.
  preshader.insert(preshader.end(), code.begin() + 4, code.end());
  kvtest::write_file("SHADER/glowbnd.pso", preshader);
  EXPECT_EQ(set->select(1, 0, 31, 0), nullptr);
  // Put back before the assertions: a failing ASSERT leaves the test at once, and the capture
  // would still refer to the dead `lines`.
  plat::set_debug_output_capture(previous);
  // Exactly one line, as the capture started after the earlier failures.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Cannot create pixel shader SHADER\\glowbnd.pso (shader code with a preshader)\n");

  std::filesystem::remove("SHADER/glowbnd.pso");
  // A folder under the shader's name: the path exists but cannot be read as a file.
  std::filesystem::create_directories("SHADER/glowbnd.pso");
  EXPECT_EQ(set->select(1, 0, 31, 0), nullptr);
  std::filesystem::remove("SHADER/glowbnd.pso");
  // None of the failures above left an entry, so none of them used up an id.
  EXPECT_EQ(set->entries.size(), 0);

  // Failures are not remembered: the file is read once it is there, and a
  // tail of stray bytes after whole words is cut off.
  code.push_back(0x7F);
  kvtest::write_file("SHADER/glowbnd.pso", code);
  // The very request that failed each time before now succeeds, with no release in between.
  EXPECT_NE(set->select(1, 0, 31, 0), nullptr);
}

TEST_F(PixelShaderTest, TheDeviceWrapperOwnsASetAndItsNewSettingsStartIdsAgain) {
  // The device wrapper made its own set at start-up, over its device.
  ASSERT_NE(s.pixel_shaders, nullptr);
  // The set points back at the wrapper it serves, which is how it can reach the wrapper's bound id
  // when the settings change.
  EXPECT_EQ(s.pixel_shaders->sys, &s);

  write_shader("SHADER/glowbnd.pso", shader_source(""));
  write_shader("SHADER/glowclip.pso", shader_source(""));
  const PixelShaderEntry* e = set->select(1, 0, 31, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, 0);
  // The pointer handed out is the one stored, at the index its id names.
  EXPECT_EQ(e, set->entries[0]);
  // A plain texture needs no shader; null here is an ordinary answer and not a failed load.
  EXPECT_EQ(set->select(1, 0, 1, 0), nullptr);

  // New settings: every shader goes, and the id the device wrapper bound is
  // forgotten, since the next shader made is numbered 0 again.
  s.applied_ps_id = 0;
  // The line above acts as if shader 0 had been bound, without a draw.
  set->take_settings();
  EXPECT_EQ(set->entries.size(), 0);
  // Left at 0, the old id would equal that of the next shader made, and the two could not be told
  // apart.
  EXPECT_EQ(s.applied_ps_id, -1);
  // Stage 32 is a different file, glowclip.pso, and still gets id 0: the same number now means
  // another shader.
  e = set->select(1, 0, 32, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, 0);
  EXPECT_NE(e->id, s.applied_ps_id);
}

TEST(ShaderParamSet, RecordsByIndexAndByExactName) {
  ToneMapParams p;
  p.init();
  ASSERT_EQ(p.count, 3);
  EXPECT_STREQ(p.get(0)->name, "fExposure");
  EXPECT_STREQ(p.get(2)->name, "bEnableBloom");
  // The last valid index is 2; the count itself and negative indices give null and do not read
  // outside the records.
  EXPECT_EQ(p.get(3), nullptr);
  EXPECT_EQ(p.get(-1), nullptr);
  // `find` returns the record itself, not a copy, so a handle set through it is seen through `get`
  // as well.
  EXPECT_EQ(p.find("fGaussianScalar"), p.get(1));
  // Upper and lower case count, as they do for constant names in a shader.
  EXPECT_EQ(p.find("fexposure"), nullptr);
  // `init` fills in names only; a handle needs the constant table of a loaded shader.
  EXPECT_EQ(p.get(0)->handle, nullptr);

  ShaderParam param;
  param.set_name("a_name_much_longer_than_thirty_two_characters");
  // A longer name is cut after 32 characters and still ends in a terminator, or reading it back as
  // a string would run on past them.
  EXPECT_EQ(std::string(param.name), std::string("a_name_much_longer_than_thirty_two_characters", 32));

  // Runs one past the chain's last pass, 10, so a pass beyond the end is tried as well.
  for (i32 pass = 0; pass < 12; ++pass) {
    ShaderParamSet* set = new_hdr_pass_params(pass);
    // The two functions have to agree pass by pass: records without a file would never be used,
    // and a file without records would get no parameters.
    EXPECT_EQ(set != nullptr, hdr_pass_file(pass) != nullptr) << pass;
    // The caller owns the new records; deleting null is allowed, so passes without any need no
    // check.
    delete set;
  }
}
