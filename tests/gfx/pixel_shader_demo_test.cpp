// The demo data's pixel shaders: every file a request can lead to is there,
// is accepted by the device and declares the constants the set feeds it;
// one of them draws through the whole material pipeline; and a run drawn by
// a vertex shader takes the pixel shader of its own stage mode.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "gfx/shader_param_set.h"
#include "gfx/vertex_shader_builder.h"
#include "lib/content_build.h"
#include "mesh/plane_vertex.h"
#include "pixel_shader_test_util.h"
#include "platform/file_io.h"
#include "platform/gfx_fixture.h"
#include "support/test_support.h"
#include "vertex_shader_fixture.h"

using namespace pstest;
using sys3dtest::Sys3DTest;
namespace fs = std::filesystem;

namespace {

// Compiles every .psh under the content's SHADER folder into `out`/SHADER
// as the data build does; false without a content folder.
bool build_demo_shaders(const fs::path& out) {
  const std::string source = kvtest::source_dir();
  const fs::path root = fs::path(source) / "content" / "SHADER";
  // A missing content folder is an answer, not a failure: the tests below skip on false, so a
  // checkout without the game data still passes.
  if (!fs::is_directory(root)) return false;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Files with another extension in the tree are passed over and get no .pso.
    if (!e.is_regular_file() || e.path().extension() != ".psh") continue;
    const fs::path rel = fs::relative(e.path(), root);
    std::vector<u8> code = kvtools::compile_shader_source(kvtools::read_text_file(e.path()),
                                                          e.path().filename().string(), e.path().parent_path());
    // The path below SHADER is kept, so a source in a subfolder lands in the same subfolder of the
    // output. A shader `shadowmi/x.psh` becomes `SHADER/shadowmi/x.pso`, the layout the set's file
    // names ask for.
    fs::path target = out / "SHADER" / rel;
    target.replace_extension(".pso");
    kvtest::write_file(target.string(), code);
  }
  return true;
}

// The set holds only a pointer to this state, so it lives at file scope and the test can change
// `pass` between two requests.
HdrPassState pixel_shader_demo_hdr;
ShaderView demo_view;

// The names the constants step sets by name in each file (by its base name).
const std::map<std::string, std::vector<const char*>> kNames = {
    {"cubemap.pso", {"tFactorColor"}},
    {"cubemap+specular.pso", {"tFactorColor"}},
    {"cubemap+dye.pso", {"dyeColor"}},
    {"cubemap+dye+specular.pso", {"dyeColor"}},
    {"cubemap+lightmap.pso", {"lightMapBlendColor"}},
    {"cubemap+lightmap+specular.pso", {"lightMapBlendColor"}},
    {"cubemap+self+lightmap.pso", {"lightMapBlendColor"}},
    {"cubemap+self+lightmap+specular.pso", {"lightMapBlendColor"}},
    {"cubemap+shadow.pso", {"tFactorColor"}},
    {"cubemap+softshadow.pso", {"tFactorColor"}},
    {"cubemap+shadow+dye.pso", {"dyeColor"}},
    {"cubemap+shadow+lightmap.pso", {"lightMapBlendColor"}},
    {"dot3-v1.pso", {"dot3LightDiffuse", "bHemiLighting"}},
    {"dot3-v2.pso", {"dot3LightDiffuse", "bHemiLighting", "bUseWhiteSpecular"}},
    {"dot3-v3.pso", {"dot3LightDiffuse", "bHemiLighting"}},
    {"dot3-v4.pso", {"dot3LightDiffuse", "bHemiLighting", "bUseWhiteSpecular"}},
    {"shmf11-1.pso", {"dot3LightDiffuse", "bHemiLighting"}},
    {"shmf11-2.pso", {"dot3LightDiffuse", "bHemiLighting", "bUseWhiteSpecular", "specularMethod"}},
    {"shmf11-3.pso", {"dot3LightDiffuse", "bHemiLighting"}},
    {"shmf11-4.pso", {"dot3LightDiffuse", "bHemiLighting", "bUseWhiteSpecular", "specularMethod"}},
    {"shadow+plane_reflection_true.pso", {"reflectivity"}},
    {"shadow+plane_reflection_cubemap.pso", {"reflectivity"}},
    {"objglow-hblur.pso", {"HBloomWeights", "HBloomOffsets"}},
    {"objglow-vblur.pso", {"VBloomWeights", "VBloomOffsets"}},
};

}  // namespace

// Three steps build on each other: sweep the request space and collect file names, compare them
// with the compiled folder, then load each collected file and look up its constants. The last part
// goes through `select` to check the parameter records as well.
TEST_F(PixelShaderTest, DemoShadersCoverEveryRequest) {
  // The output goes to the working directory because the set's file names are relative and begin
  // with SHADER.
  if (!build_demo_shaders(".")) GTEST_SKIP() << "no content folder";
  set->hdr = &pixel_shader_demo_hdr;

  // Every file some request leads to, over the switches, flags, clip
  // planes, shadow maps and the chain's passes.
  std::set<std::string> files;
  std::vector<u32> modes;
  // The modes come in groups: the plain numbers 0 to 70, two families that pack two digits above a
  // marker bit, and two single values with a high byte.
  for (u32 m = 0; m <= 70; ++m) modes.push_back(m);
  // The shift binds tighter than the or, so `b` fills the second hex digit: a = 4 and b = 4 give
  // 0x10044.
  for (u32 a = 0; a < 6; ++a)
    for (u32 b = 0; b < 6; ++b) modes.push_back(0x10000 | a | b << 4);
  for (u32 a = 0; a < 4; ++a)
    for (u32 b = 0; b < 4; ++b) modes.push_back(0x20000 | a | b << 4);
  modes.push_back(0x03000102);
  modes.push_back(0x01000001);
  // Each of the five bits is one setting, which makes 32 combinations. For 13 (binary 01101)
  // switches 1 and 3 are on, switch 2 is off, the quality level is 4 and the device's pair is off.
  for (u32 switches = 0; switches < 32; ++switches) {
    game_config.shader_switch1 = switches & 1;
    game_config.shader_switch2 = (switches >> 1) & 1;
    game_config.shader_switch3 = (switches >> 2) & 1;
    game_config.quality_level = (switches & 8) ? 4 : 0;
    // One bit drives both fields, so the sweep has them both on or both off and does not try them
    // apart.
    s.shader_request = s.object_switch = (switches >> 4) & 1;
    // Three states: clipping off, clipping on with six device planes, and clipping on with none.
    // The last is one that needs a shader to do the clipping.
    for (int clip = 0; clip < 3; ++clip) {
      s.device->SetRenderState(D3DRS_CLIPPLANEENABLE, clip ? 1 : 0);
      s.clip_planes = clip == 2 ? 0 : 6;
      // Three states again: no view at all, a view with the 8-bit shadow map, and a view with the
      // floating one.
      for (int view = 0; view < 3; ++view) {
        demo_view.float_shadow_map = view == 2;
        set->current_view = view ? &demo_view : nullptr;
        for (u32 flags : {0x0u, 0x2000u, 0x4000u, 0x8000u, 0x20000u, 0x40000u}) {
          // The pass matters only to requests with flag 0x8000, so they run through passes 0 to 10
          // and other flags get pass 0 alone.
          for (i32 pass = 0; pass <= (flags == 0x8000 ? 10 : 0); ++pass) {
            for (u32 stage : modes) {
              for (u8 format : {u8(1), u8(7)}) {
                // `choose_class` gets a copy: a mode it replaces, as when 17 falls back to 14,
                // must reach `file_name` but must not alter the value in the list.
                u32 mode = stage;
                u32 klass = set->choose_class(format, mode, flags);
                char name[PixelShaderSet::kNameSize];
                // Class 0 means no shader, and a class may still have no file for this mode. The
                // same name turns up for many requests; the std::set keeps it once.
                if (klass && set->file_name(klass, mode, pass, name, sizeof name)) files.insert(name);
              }
            }
          }
        }
      }
    }
  }
  // The demo set holds those files and no others.
  std::set<std::string> chosen, built;
  // The set's names mix separators, and `SHADER\shadowmi/shmf4.pso` has to equal the folder walk's
  // `SHADER/shadowmi/shmf4.pso`. The loop variable is a copy, so `files` keeps the names as the
  // set spelled them for the loading step.
  for (std::string f : files) {
    std::replace(f.begin(), f.end(), '\\', '/');
    chosen.insert(f);
  }
  for (const auto& e : fs::recursive_directory_iterator("SHADER"))
    if (e.is_regular_file()) built.insert(e.path().generic_string());
  // Equality checks both directions: a requested file that was not built and a built file that no
  // request reaches both fail.
  EXPECT_EQ(chosen, built);
  // That is 77 files. The comparison above would still pass if a file and its request vanished
  // together; the fixed count would not.
  EXPECT_EQ(chosen.size(), 33u + 2 * 22u);

  // The names are used unchanged, backslash included, so this also checks that the platform's file
  // layer resolves them.
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(plat::file_exists(name.c_str()));
    std::vector<u8> code;
    ASSERT_TRUE(plat::read_whole_file(name.c_str(), code));
    // `fn` points into `code`, which therefore has to live until the constant table has been read.
    const DWORD* fn = reinterpret_cast<const DWORD*>(code.data());
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(s.device->CreatePixelShader(fn, &shader), D3D_OK);
    shader->Release();
    // Cutting at either separator gives the key of `kNames`, so the copies of a shader in both
    // shadow folders share one entry: `SHADER\shadowmi/shmf11-2.pso` is looked up as
    // `shmf11-2.pso`.
    std::string base = name.substr(name.find_last_of("\\/") + 1);
    auto it = kNames.find(base);
    // A file without an entry has no constants set by name, and being accepted by the device is
    // enough.
    if (it == kNames.end()) continue;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(fn, &table), D3D_OK);
    // The compiler leaves constants that the code does not use out of the table, so a name that is
    // declared but unused fails here too.
    for (const char* constant : it->second) EXPECT_NE(table->GetConstantByName(nullptr, constant), nullptr) << constant;
    table->Release();
  }

  // Each pass shader of the chain names all its parameters.
  s.device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  // The sweep ends with clipping on and no device planes, a state that can lead a request to a
  // clip shader; the reset above keeps it out of these requests.
  for (i32 pass = 0; pass <= 10; ++pass) {
    pixel_shader_demo_hdr.pass = pass;
    // Stage mode 0 matters, since the chain's pass is considered only for a request that has no
    // class of its own.
    PixelShaderEntry* e = set->select(1, 0, 0, 0x8000);
    // Passes without a file are part of the chain, and for them no entry may come back.
    if (!hdr_pass_file(pass)) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr) << pass;
    ASSERT_NE(e->params, nullptr);
    // A record's handle starts out null, so one that is still null here names a constant the
    // compiled shader does not have.
    for (i32 i = 0; i < e->params->count; ++i)
      EXPECT_NE(e->params->get(i)->handle, nullptr) << pass << " " << e->params->get(i)->name;
  }
}

namespace {

// A vertex already in screen space: with `rhw` given, Direct3D skips the transform and takes x and
// y as pixels. The field order is the one the device reads, so it must not change.
struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

}  // namespace

TEST_F(Sys3DTest, DemoShaderDrawsThroughTheMaterialPipeline) {
  char home[PATH_MAX];
  ASSERT_NE(getcwd(home, sizeof home), nullptr);
  std::string dir = kvtest::fresh_dir("demo_shader_draw");
  if (!build_demo_shaders(dir)) GTEST_SKIP() << "no content folder";
  // This has to come before `init` and the draws, as shaders are looked up relative to the working
  // directory.
  ASSERT_EQ(chdir(dir.c_str()), 0);

  // The device wrapper as the game starts it, on the platform's own device:
  // it makes the pixel shader set.
  d3d_seam.on_create_direct3d = nullptr;
  ASSERT_EQ(s.init(), 1);
  ASSERT_NE(s.pixel_shaders, nullptr);

  // White leaves the vertex colour unchanged when multiplied with it, so the pixels read at the
  // end depend on the red and the filter alone.
  IDirect3DTexture9* white = nullptr;
  ASSERT_EQ(s.device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(white->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Each row holds two texels of 4 bytes, hence 8; rows are stepped by the pitch because it may be
  // wider than that.
  for (u32 y = 0; y < 2; ++y) std::memset(static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch), 0xFF, 8);
  white->UnlockRect(0);

  s.device->BeginScene();
  s.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  const D3DCOLOR red = 0xFFFF0000u;
  // Corners in strip order: top left, top right, bottom left, bottom right. They cover x 0 to 320
  // of a 640 by 480 target.
  ScreenVertex q[4] = {{0, 0, 0.5f, 1, red, 0, 0},
                       {320, 0, 0.5f, 1, red, 1, 0},
                       {0, 480, 0.5f, 1, red, 0, 1},
                       {320, 480, 0.5f, 1, red, 1, 1}};
  s.set_texture(0, white);
  s.set_draw_options(0x0002);
  s.set_blend_mode(0x02);
  s.set_stage_mode(0x01);

  // The left half with the black-and-white filter, the right half without.
  s.set_material_flags(PixelShaderSet::kBlackWhite);
  s.append_vertices(0, q, 4);
  s.apply_material();
  // Ids count from 0, so 0 is a bound shader and -1 is none.
  EXPECT_GE(s.applied_ps_id, 0);
  // Primitive type 5 is Direct3D's triangle strip: four vertices make the two triangles.
  s.draw_primitive(5, 0, 2);
  for (ScreenVertex& v : q) v.x += 320;
  s.set_material_flags(0);
  s.append_vertices(0, q, 4);
  s.apply_material();
  // The filter's shader must be gone again, or the right half would come out grey as well.
  EXPECT_EQ(s.applied_ps_id, -1);
  s.draw_primitive(5, 0, 2);
  s.device->EndScene();

  // Reads one pixel of the back buffer without its alpha. If the lock fails the result is 0,
  // black, which neither check below accepts.
  auto pixel = [&](u32 x, u32 y) {
    IDirect3DSurface9* bb = nullptr;
    u32 v = 0;
    EXPECT_EQ(s.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    if (bb && bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      std::memcpy(&v, static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
      bb->UnlockRect();
    }
    if (bb) bb->Release();
    return v & 0xFFFFFF;
  };
  // Red's luminance is 0.299: 76 in every channel.
  const u32 grey = pixel(100, 100);
  // 0.299 * 255 is 76.2; the margin of 2 allows for rounding in the shader and the target.
  for (int shift : {0, 8, 16}) EXPECT_NEAR(int((grey >> shift) & 0xFF), 76, 2) << std::hex << grey;
  EXPECT_EQ(pixel(500, 100), 0xFF0000u);

  // The wrapper lets go of the texture before the test drops its own reference.
  s.set_texture(0, nullptr);
  white->Release();
  s.deinit();
  ASSERT_EQ(chdir(home), 0);
}

// The vertex shader's constants mark the stages for set-up again; the run
// they were sent for still takes the pixel shader of its own stage mode (none
// for mode 0), not the glow shader of the mark, and draws its vertex colour.
TEST_F(Sys3DTest, VertexShadedRunKeepsThePixelShaderOfItsStageMode) {
  char home[PATH_MAX];
  ASSERT_NE(getcwd(home, sizeof home), nullptr);
  std::string dir = kvtest::fresh_dir("vertex_shaded_run");
  if (!build_demo_shaders(dir)) GTEST_SKIP() << "no content folder";
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // The archives are written after the change of directory and before `init`, which has to make
  // the vertex shader builder as well.
  vstest::write_demo_archives();
  d3d_seam.on_create_direct3d = nullptr;
  ASSERT_EQ(s.init(), 1);
  ASSERT_NE(s.pixel_shaders, nullptr);
  ASSERT_NE(s.vertex_shaders, nullptr);
  s.view_matrix = s.world_cache = gfxtest::identity();
  // With identity world and view, a 2 by 2 orthographic volume maps x and y from -1 to 1 onto the
  // whole target.
  s.projection_matrix = gfxtest::ortho(2, 2, 0, 10);
  // The matrices were assigned directly, so the builder has to be told that they changed; or-ing
  // keeps marks that are already set.
  s.vertex_shaders->dirty |= VertexShaderBuilder::kDirtyWorld | VertexShaderBuilder::kDirtyView;

  const D3DCOLOR red = 0xFFFF0000u;
  // The quad fills the target, and its depth of 3 lies inside the 0 to 10 range of the projection.
  PlaneVertex1 q[4] = {{{-1, 1, 3}, {0, 0, -1}, red, 0, 0},
                       {{1, 1, 3}, {0, 0, -1}, red, 1, 0},
                       {{-1, -1, 3}, {0, 0, -1}, red, 0, 1},
                       {{1, -1, 3}, {0, 0, -1}, red, 1, 1}};
  s.device->BeginScene();
  s.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  s.set_draw_options(0x0002);
  s.append_vertices(1, q, 4);
  s.set_blend_mode(0x02);  // unlit
  s.set_stage_mode(0x00);  // the diffuse colour
  s.set_material_flags(VSF_SHADER);
  s.apply_material();
  // Stops the test if the run took the fixed-function path, where the checks below would hold
  // without proving anything about vertex shaders.
  ASSERT_EQ(s.used_vertex_shader, 1);
  EXPECT_EQ(s.applied_ps_id, -1);
  IDirect3DPixelShader9* bound = nullptr;
  // Asks the device too, since the wrapper's id alone would not show a shader left bound.
  // `GetPixelShader` adds a reference, which is released below.
  s.device->GetPixelShader(&bound);
  EXPECT_EQ(bound, nullptr);
  if (bound) bound->Release();
  s.draw_primitive(5, 0, 2);
  s.device->EndScene();

  IDirect3DSurface9* bb = nullptr;
  u32 v = 0;
  ASSERT_EQ(s.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DLOCKED_RECT lr;
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    // The pixel at x 320, y 240 is the centre of the target, well inside the quad. `v` stays 0 if
    // the lock fails, and the colour check then fails.
    std::memcpy(&v, static_cast<u8*>(lr.pBits) + 240 * u32(lr.Pitch) + 320 * 4, 4);
    bb->UnlockRect();
  }
  bb->Release();
  EXPECT_EQ(v & 0xFFFFFF, 0xFF0000u);
  s.deinit();
  ASSERT_EQ(chdir(home), 0);
}
