// The constants of the bound pixel shader, read back from the device: fixed
// registers, material colours by name, the dot-product light, blur arrays,
// the high-dynamic-range pass values by handle and the shadow-map stages.
#include <array>

#include "gfx/shader_param_set.h"
#include "gfx/vertex_shader_builder.h"
#include "pixel_shader_test_util.h"

using namespace pstest;

namespace {

using Reg = std::array<float, 4>;
constexpr float kUnset = 9.0f;  // what apply leaves in every register

// Every constant the colour and light steps set by name, at known registers.
const char* const kNamed =
    "// @const tFactorColor c1\n"
    "// @const dyeColor c2\n"
    "// @const lightMapBlendColor c3\n"
    "// @const dot3LightDiffuse c4\n"
    "// @const bHemiLighting c5 bool\n"
    "// @const bUseWhiteSpecular c6 bool\n"
    "// @const specularMethod c7 float\n"
    "// @const reflectivity c8 float\n";

void expect_reg(const Reg& r, float x, float y, float z, float w, const char* what) {
  EXPECT_NEAR(r[0], x, 1e-4f) << what;
  EXPECT_NEAR(r[1], y, 1e-4f) << what;
  EXPECT_NEAR(r[2], z, 1e-4f) << what;
  EXPECT_NEAR(r[3], w, 1e-4f) << what;
}

HdrPassState hdr;
GlowBlurArrays glow;
u32 elapsed = 0;

}  // namespace

class PixelShaderConstantsTest : public PixelShaderTest {
 protected:
  void SetUp() override {
    PixelShaderTest::SetUp();
    s.applied.color = ColorRGBA(51, 102, 204, 255);  // 0.2, 0.4, 0.8, 1
    game_config.shader_switch1 = 1;
    hdr = HdrPassState{};
    elapsed = 0;
    shell.on_elapsed_ms = [] { return elapsed; };
    set->hdr = &hdr;
    set->glow = &glow;
  }
  // Selects (loading `file` compiled from `consts`), fills the registers
  // with kUnset and sets the constants.
  PixelShaderEntry* apply(const char* file, const std::string& consts, u32 stage, u32 flags, bool tint) {
    write_shader(file, shader_source(consts));
    PixelShaderEntry* e = set->select(1, 0, stage, flags);
    EXPECT_NE(e, nullptr) << file;
    float unset[32 * 4];
    for (float& f : unset) f = kUnset;
    s.device->SetPixelShaderConstantF(0, unset, 32);
    set->set_constants(e, tint);
    return e;
  }
};

TEST_F(PixelShaderConstantsTest, FixedRegistersOfTheClipAndGlowShaders) {
  s.device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
  s.clip_planes = 0;
  apply("SHADER/clip_at.pso", "", 1, 0, false);
  expect_reg(reg(0), 1, 1, 1, 1, "clip, no tint: white whatever the colour");
  set->set_constants(set->entries[0], true);
  // Each channel in its own slot, 0 to 1.
  expect_reg(reg(0), 0.2f, 0.4f, 0.8f, 1, "clip, tinted");

  apply("SHADER/gloweff.pso", "", 0x03000100, 0, false);
  expect_reg(reg(0), 8 / 36.0f, 8 / 36.0f, 8 / 36.0f, 8 / 36.0f, "glow 0");
  expect_reg(reg(1), 6 / 36.0f, 6 / 36.0f, 6 / 36.0f, 6 / 36.0f, "glow 1");
  expect_reg(reg(2), 4 / 36.0f, 4 / 36.0f, 4 / 36.0f, 4 / 36.0f, "glow 2");
  EXPECT_NEAR(reg(3)[0], 0.0556f, 1e-4f);

  set->set_constants(nullptr, true);  // nothing happens
}

TEST_F(PixelShaderConstantsTest, MaterialColoursByStageMode) {
  apply("SHADER/cubemap.pso", kNamed, 14, 0, false);
  expect_reg(reg(1), 1, 1, 1, 1, "tFactorColor without the tint flag");
  set->set_constants(set->entries[0], true);
  expect_reg(reg(1), 0.2f, 0.4f, 0.8f, 1, "tFactorColor");

  apply("SHADER/cubemap+dye.pso", kNamed, 15, 0, false);
  expect_reg(reg(2), 0.2f, 0.4f, 0.8f, 1, "dyeColor whatever the flag");
  expect_reg(reg(1), kUnset, kUnset, kUnset, kUnset, "no tint for 15");

  s.shader_request = s.object_switch = 1;
  game_config.shader_switch2 = 1;
  apply("SHADER/cubemap+lightmap+specular.pso", kNamed, 17, 0, false);
  expect_reg(reg(3), 0.2f, 0.4f, 0.8f, 1, "lightMapBlendColor");

  // The soft-shadow variant of the cube maps gets its colours as well.
  game_config.shader_switch2 = 0;
  game_config.quality_level = 4;
  PixelShaderEntry* e = apply("SHADER/shadowmi/cubemap+shadow+dye.pso", kNamed, 15, 0x4000, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->klass, PSC_SOFT_SHADOWED);
  expect_reg(reg(2), 0.2f, 0.4f, 0.8f, 1, "dyeColor, soft shadow");
}

TEST_F(PixelShaderConstantsTest, DotProductLightAndItsSwitches) {
  game_config.shader_switch2 = 1;  // 48 keeps its highlight
  game_config.shader_switch3 = 1;
  apply("SHADER/dot3-v2.pso", kNamed, 48, 0, true);
  expect_reg(reg(4), 1, 0, 0, 1, "no builder: red");
  EXPECT_EQ(reg(5)[0], 0.0f);  // bHemiLighting
  EXPECT_EQ(reg(6)[0], 1.0f);  // bUseWhiteSpecular follows the flag

  // The light in the builder's slot gives its diffuse colour.
  D3DLIGHT9 light{};
  light.Diffuse = {0.25f, 0.5f, 0.75f, 0.1f};
  ASSERT_NE(s.vertex_shaders, nullptr);
  VertexShaderBuilder& builder = *s.vertex_shaders;
  builder.dot3_light_index = 2;
  set->set_constants(set->entries[0], false);
  expect_reg(reg(4), 1, 0, 0, 1, "the slot holds no light");
  s.light_slots[2] = &light;
  set->set_constants(set->entries[0], false);
  expect_reg(reg(4), 0.25f, 0.5f, 0.75f, 1, "the slot's light");
  EXPECT_EQ(reg(6)[0], 0.0f);

  // The shadowed variant also gets the specular method.
  game_config.ps_constant_switch = 1;
  apply("SHADER/shadowmi/shmf11-4.pso", kNamed, 50, 0x4000, true);
  expect_reg(reg(4), 0.25f, 0.5f, 0.75f, 1, "shadowed dot3");
  EXPECT_EQ(reg(7)[0], 1.0f);
  EXPECT_EQ(reg(6)[0], 1.0f);
  s.light_slots[2] = nullptr;
  builder.dot3_light_index = -1;
}

TEST_F(PixelShaderConstantsTest, BlurArraysOfTheObjectGlow) {
  for (int k = 0; k < 9; ++k) {
    glow.h_weights[k] = 0.1f * float(k);
    glow.h_offsets[k] = float(k - 4);
    glow.v_weights[k] = 1.0f + float(k);
  }
  const char* blur =
      "// @const HBloomWeights c0 9 float\n// @const HBloomOffsets c9 9 float\n"
      "// @const VBloomWeights c18 9 float\n";
  apply("SHADER/objglow-hblur.pso", blur, 58, 0, false);
  EXPECT_NEAR(reg(3)[0], 0.3f, 1e-6f);
  EXPECT_EQ(reg(9)[0], -4.0f);
  EXPECT_EQ(reg(17)[0], 4.0f);
  EXPECT_EQ(reg(18)[0], kUnset);  // the vertical arrays belong to 59
  apply("SHADER/objglow-vblur.pso", blur, 59, 0, false);
  EXPECT_EQ(reg(26)[0], 9.0f);
}

TEST_F(PixelShaderConstantsTest, HighDynamicRangePassesSetTheirParametersByHandle) {
  hdr.exposure = 0.75f;
  hdr.gaussian_scalar = 0.5f;
  hdr.bloom = 1;
  hdr.pass = 10;
  // A tone-mapping shader without the bloom switch.
  PixelShaderEntry* tone =
      apply("SHADER/hdr-tonemapping.pso", "// @const fGaussianScalar c3 float\n// @const fExposure c2 float\n", 0,
            0x8000, false);
  ASSERT_NE(tone, nullptr);
  ASSERT_NE(tone->params, nullptr);
  EXPECT_EQ(tone->table, nullptr);
  EXPECT_EQ(hdr.shader_ids[10], tone->id);
  EXPECT_NE(tone->params->find("fExposure")->handle, nullptr);
  EXPECT_EQ(tone->params->find("bEnableBloom")->handle, nullptr);
  EXPECT_EQ(reg(2)[0], 0.75f);
  EXPECT_EQ(reg(3)[0], 0.5f);

  // Each pass has its own shader; the chain's table tells them apart.
  hdr.pass = 9;
  PixelShaderEntry* adapt =
      apply("SHADER/hdr-luminance-3.pso", "// @const g_fElapsedTime c0 float\n", 0, 0x8000, false);
  ASSERT_NE(adapt, nullptr);
  EXPECT_NE(adapt, tone);
  EXPECT_NEAR(reg(0)[0], 0.2f, 1e-6f);  // no frame time yet
  elapsed = 50;
  set->set_constants(adapt, false);
  EXPECT_NEAR(reg(0)[0], 0.05f, 1e-6f);
  hdr.pass = 10;
  EXPECT_EQ(set->select(1, 0, 0, 0x8000), tone);

  hdr.pass = 8;
  hdr.downsample_level = 2;
  hdr.level_offsets[2][8][1] = 0.125f;
  apply("SHADER/hdr-luminance-2.pso", "// @const tcDSOffsets c0 9\n", 0, 0x8000, false);
  expect_reg(reg(8), 0, 0.125f, 0, 0, "offsets of the current level");

  hdr.pass = 2;
  hdr.bright_threshold = 0.9f;
  hdr.downsample_offsets[3][0] = -0.5f;
  apply("SHADER/hdr-brightpass-0.pso", "// @const fBrightPassThreshold c0 float\n// @const tcDownSampleOffsets c1 4\n",
        0, 0x8000, false);
  EXPECT_NEAR(reg(0)[0], 0.9f, 1e-6f);
  EXPECT_EQ(reg(4)[0], -0.5f);

  // A release forgets the chain's shaders with the set's.
  set->release_all();
  for (i32 id : hdr.shader_ids) EXPECT_EQ(id, -1);
}

namespace {

// A light of the view: casts a shadow, skipped for the view, its textures.
ShaderLight shadow_light(bool casts, bool skipped, IDirect3DBaseTexture9* first, IDirect3DBaseTexture9* second) {
  ShaderLight l;
  l.casts_shadow = casts;
  l.skip_shadow = skipped;
  l.shadow_textures[0] = first;
  l.shadow_textures[1] = second;
  return l;
}

}  // namespace

TEST_F(PixelShaderConstantsTest, ShadowStagesAndColoursOfTheShadowPasses) {
  IDirect3DTexture9 *a = nullptr, *b = nullptr, *c = nullptr, *map = nullptr;
  for (IDirect3DTexture9** t : {&a, &b, &c, &map})
    ASSERT_EQ(s.device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t, nullptr), D3D_OK);
  ShaderView view;
  view.ready = true;
  view.shadow_map_mode = 3;
  view.shadow_map_texture = map;
  // Only the last light that casts, is not skipped and has a texture counts;
  // it has no second texture, so stage 4 gets its first.
  view.lights = {shadow_light(true, false, a, b), shadow_light(true, true, b, nullptr),
                 shadow_light(true, false, c, nullptr)};
  const StageStateBlock& st4 = s.stage_states[4];
  const StageStateBlock& st5 = s.stage_states[5];

  // Without a current view nothing of the shadow steps runs.
  apply("SHADER/shadowmi/shmf4.pso", kNamed, 20, 0x4000, true);
  expect_reg(reg(0), kUnset, kUnset, kUnset, kUnset, "no view: no tint");
  EXPECT_EQ(s.textures[5], nullptr);

  set->current_view = &view;
  set->set_constants(set->entries[0], true);
  expect_reg(reg(0), 0.2f, 0.4f, 0.8f, 1, "shadowed tint");
  EXPECT_EQ(s.textures[5], c);
  EXPECT_EQ(s.textures[4], c);
  EXPECT_EQ(st5.value[StageStateBlock::kMagFilter], u32(D3DTEXF_POINT));
  EXPECT_EQ(st5.value[StageStateBlock::kMipFilter], u32(D3DTEXF_NONE));
  EXPECT_EQ(st5.value[StageStateBlock::kAddressU], u32(D3DTADDRESS_WRAP));
  EXPECT_EQ(st4.value[StageStateBlock::kMinFilter], u32(D3DTEXF_LINEAR));
  set->set_constants(set->entries[0], false);
  expect_reg(reg(0), 1, 1, 1, 1, "shadowed, no tint");

  view.lights[2].casts_shadow = false;  // now the first light is the last that counts
  set->set_constants(set->entries[0], false);
  EXPECT_EQ(s.textures[5], a);
  EXPECT_EQ(s.textures[4], b);

  // Cube-map and light-map modes leave stage 4 alone.
  s.set_texture(4, nullptr);
  apply("SHADER/shadowmi/cubemap+shadow.pso", kNamed, 14, 0x4000, true);
  EXPECT_EQ(s.textures[5], a);
  EXPECT_EQ(s.textures[4], nullptr);
  expect_reg(reg(0), kUnset, kUnset, kUnset, kUnset, "14 has its own colours");
  expect_reg(reg(1), 0.2f, 0.4f, 0.8f, 1, "tFactorColor");

  apply("SHADER/shadowmi/shadow+plane_reflection_true.pso", kNamed, 54, 0x4000, true);
  EXPECT_NEAR(reg(8)[0], 1.0f, 1e-6f);  // reflectivity: the alpha
  expect_reg(reg(0), kUnset, kUnset, kUnset, kUnset, "54 has no tint register");

  // The receiver pass: the projected shadow map on stage 4.
  apply("SHADER/shadowmi/shmfr.pso", "", 1, 0x2000, false);
  EXPECT_EQ(s.textures[4], map);
  EXPECT_EQ(st4.value[StageStateBlock::kTransformFlags], u32(D3DTTFF_PROJECTED));
  EXPECT_EQ(st4.value[StageStateBlock::kAddressV], u32(D3DTADDRESS_CLAMP));
  EXPECT_EQ(st4.value[StageStateBlock::kMagFilter], u32(D3DTEXF_POINT));

  // A view that is not ready binds nothing.
  s.set_texture(4, nullptr);
  view.ready = false;
  set->set_constants(set->entries.back(), false);
  EXPECT_EQ(s.textures[4], nullptr);

  s.set_texture(4, nullptr);
  s.set_texture(5, nullptr);
  set->current_view = nullptr;
  for (IDirect3DTexture9* t : {a, b, c, map}) t->Release();
}
