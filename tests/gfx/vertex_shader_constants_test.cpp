// The vertex shader constants a run gets: fog, lights, dot3 light, clip
// plane, matrices, material, texture transforms, shadow-map light and the
// blend matrices, written into registers an entry names by hand, on the
// headless device.
#include <bit>
#include <initializer_list>
#include <utility>

#include "core/game_config.h"
#include "gfx/matrix4.h"
#include "vertex_shader_fixture.h"

using namespace vstest;

namespace {

// Checks which shader registers VertexShaderBuilder writes and when it holds back. A test sets
// state on the owner, the device and the builder's dirty bits, makes an entry by hand, calls
// apply_constants or set_light_constants, and reads the registers back. The value 99 is the marker
// for a register that was left alone. Entries that stand for different shaders carry different
// serials, because a change of shader makes the builder send its clean groups again. Constants not
// listed for an entry keep register -1, since 0 is a real register here.
VertexShaderEntry entry_with(u8 format, std::initializer_list<std::pair<u32, i32>> regs, u32 options = 0,
                             i32 serial = 1) {
  VertexShaderEntry e;
  for (i32& r : e.registers) r = -1;
  for (auto [id, r] : regs) e.registers[id] = r;
  e.format = vertex_format_info(i8(format));
  e.options = options;
  e.serial = serial;
  return e;
}

// Render states take a DWORD, so a float travels as its bit pattern: 100.0f goes in as 0x42C80000.
// A plain conversion would store the integer 100, which read as a float is almost zero.
DWORD bits(float f) { return std::bit_cast<DWORD>(f); }

// The offset sits in the fourth row, as Direct3D multiplies a row vector by the matrix. In the
// registers it turns up in the w of each row, because matrices are sent transposed.
D3DMATRIX vertex_shader_constants_translation(float x, float y, float z) {
  D3DMATRIX m = identity_matrix;
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

using V4 = std::vector<float>;

class ConstantsTest : public BuilderTest {
 protected:
  // Fills whole registers with 99 before a call, so that a later read tells a skipped write from
  // one that happened to send the value already there.
  void junk(u32 reg, u32 count = 1) {
    std::vector<float> v(count * 4, 99.0f);
    dev->SetVertexShaderConstantF(reg, v.data(), count);
  }
  // Integer registers are a bank of their own, so integer register 1 and float register 1 do not
  // overlap.
  void junk_int(u32 reg) {
    const int v[4] = {99, 99, 99, 99};
    dev->SetVertexShaderConstantI(reg, v, 1);
  }
  // Rows r .. r + 3 applied to the point (x, y, z, 1).
  V4 through(u32 reg, float x, float y, float z) {
    // Takes the dot product of each register with the point, the way a shader applies a transposed
    // matrix. A translation by (1, 2, 3) therefore moves the origin to (1, 2, 3, 1).
    V4 rows = read_constant(reg, 4), out(4);
    for (int i = 0; i < 4; ++i) out[i] = rows[i * 4] * x + rows[i * 4 + 1] * y + rows[i * 4 + 2] * z + rows[i * 4 + 3];
    return out;
  }
};

}  // namespace

// The register holds start, end, 1 / (end - start) and -start / (end - start). For 100 and 300
// that is 1 / 200 = 0.005 and -100 / 200 = -0.5, so distance * z + w runs from 0 at the start to 1
// at the end.
TEST_F(ConstantsTest, FogConstantFollowsTheFogStatesWhenFogChanged) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  VertexShaderEntry e = entry_with(1, {{VSC_FOG_CONSTANT, 5}}, VSF_FOG_VERTEX);
  dev->SetRenderState(D3DRS_FOGSTART, bits(100));
  dev->SetRenderState(D3DRS_FOGEND, bits(300));
  b.dirty |= VertexShaderBuilder::kDirtyFog;
  b.apply_constants(&e);
  EXPECT_EQ(read_constant(5), (V4{100, 300, 0.005f, -0.5f}));
  EXPECT_EQ(b.dirty & VertexShaderBuilder::kDirtyFog, 0u);
  // Unchanged fog is not sent again.
  dev->SetRenderState(D3DRS_FOGSTART, bits(0));
  // The start state is already 0 here, but without the dirty bit the builder does not pick it up,
  // so the register still reads 100.
  b.apply_constants(&e);
  EXPECT_EQ(read_constant(5)[0], 100.0f);
  b.dirty |= VertexShaderBuilder::kDirtyFog;
  b.apply_constants(&e);
  EXPECT_EQ(read_constant(5), (V4{0, 300, 1 / 300.0f, 0}));
  // A shader without fog options leaves the change for one that has them.
  VertexShaderEntry plain = entry_with(1, {{VSC_FOG_CONSTANT, 6}}, VSF_SHADER, 2);
  junk(6);
  b.apply_constants(&plain);
  EXPECT_EQ(read_constant(6)[0], 99.0f);
  // The test did not raise the bit for this run: going from serial 1 to serial 2 did. It has to
  // stay up, or the next shader with fog would miss the values.
  EXPECT_NE(b.dirty & VertexShaderBuilder::kDirtyFog, 0u);
}

// Dirty bits tell what changed, not which registers hold it. Two entries that map the same
// constants to different registers show that a change of shader must send the clean groups again,
// and that repeating a shader must not.
TEST_F(ConstantsTest, AnotherShaderGetsTheCleanGroupsInItsOwnRegisters) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  owner.view_matrix = vertex_shader_constants_translation(0, 0, 5);
  dev->SetRenderState(D3DRS_FOGSTART, bits(100));
  dev->SetRenderState(D3DRS_FOGEND, bits(300));
  VertexShaderEntry a = entry_with(1, {{VSC_FOG_CONSTANT, 5}, {VSC_EYE, 10}}, VSF_FOG_VERTEX, 1);
  VertexShaderEntry c = entry_with(1, {{VSC_FOG_CONSTANT, 7}, {VSC_EYE, 12}}, VSF_FOG_VERTEX, 2);
  b.apply_constants(&a);
  EXPECT_EQ(read_constant(5)[0], 100.0f);
  // The eye is the origin of view space taken back to the world: a view that adds 5 to z puts it
  // at z = -5.
  EXPECT_EQ(read_constant(10), (V4{0, 0, -5, 1}));
  EXPECT_EQ(b.dirty & (VertexShaderBuilder::kDirtyFog | VertexShaderBuilder::kDirtyView), 0u);
  // Nothing changed, but the new shader reads fog and eye elsewhere.
  junk(7);
  junk(12);
  b.apply_constants(&c);
  EXPECT_EQ(read_constant(7)[0], 100.0f);
  EXPECT_EQ(read_constant(12), (V4{0, 0, -5, 1}));
  // The same shader again: the clean groups stay as they are.
  junk(7);
  b.apply_constants(&c);
  EXPECT_EQ(read_constant(7)[0], 99.0f);
}

// Distances are measured from the translation of world_cache, here (1, 0, 0). The light at x = 4
// is 3 away, which squares to 9, so the slots 0, 1, 2 must come out in the order 1, 2, 0. The same
// scene runs with 256 constants and with 96, where the arrays have room for a single light.
TEST_F(ConstantsTest, PointLightsNearestFirstCutToTheArrays) {
  for (u32 major : {2u, 1u}) {
    SCOPED_TRACE(testing::Message() << "version " << major);
    own(major, major == 1 ? 96 : 256);
    VertexShaderBuilder b(owner);
    // own() switches lighting off, so it is turned on again after that call.
    owner.render_states.value[RenderStateBlock::kLighting] = 1;
    owner.world_cache = vertex_shader_constants_translation(1, 0, 0);  // the object
    // Squared distances 9, 1 and 4 in slots 0 to 2, a spot light in 3.
    D3DLIGHT9 far = light(D3DLIGHT_POINT, {4, 0, 0}), near = light(D3DLIGHT_POINT, {2, 0, 0}),
              mid = light(D3DLIGHT_POINT, {1, 2, 0});
    near.Attenuation0 = 0.5f, near.Attenuation1 = 0.25f, near.Attenuation2 = 0.125f;
    near.Range = 50;
    near.Diffuse = {0.1f, 0.2f, 0.3f, 1};
    add_light(0, far);
    add_light(1, near);
    add_light(2, mid);
    add_light(3, light(D3DLIGHT_SPOT));
    VertexShaderEntry e = entry_with(1, {{VSC_POINT_LIGHT_POSITION, 20},
                                         {VSC_POINT_LIGHT_ATTENUATION, 30},
                                         {VSC_POINT_LIGHT_DIFFUSE, 40},
                                         {VSC_ACCOUNT_POINT_LIGHT, 0},
                                         {VSC_ACCOUNT_SPOT_LIGHT, 1}});
    e.lighting = 1;
    junk(20, 3);
    // Marks the spot light count, so that the 0 expected at the end must have been written by the
    // builder.
    junk_int(1);
    b.set_light_constants(&e);
    EXPECT_EQ(read_constant(20), (V4{2, 0, 0, 1}));
    // One register packs the three attenuation factors, with the range in w.
    EXPECT_EQ(read_constant(30), (V4{0.5f, 0.25f, 0.125f, 50}));
    EXPECT_EQ(read_constant(40), (V4{0.1f, 0.2f, 0.3f, 1}));
    if (major == 2) {
      EXPECT_EQ(read_constant(21), (V4{1, 2, 0, 1}));
      EXPECT_EQ(read_constant(22), (V4{4, 0, 0, 1}));
      // An integer register for a shader loop holds the count, the start index and the step: three
      // lights, from index 0, one at a time.
      EXPECT_EQ(read_int_constant(0), (std::vector<int>{3, 0, 1, 0}));
    } else {
      // One light of each kind: only the nearest arrives.
      EXPECT_EQ(read_constant(21)[0], 99.0f);
      EXPECT_EQ(read_int_constant(0), (std::vector<int>{1, 0, 1, 0}));
    }
    // Spot lights are never counted.
    EXPECT_EQ(read_int_constant(1), (std::vector<int>{0, 0, 1, 0}));
  }
}

// Directional lights are ordered by how far they point along the view axis. With an identity view
// that is the z of the direction: 1 for slot 1, 0 for slot 0 and -1 for slot 2.
TEST_F(ConstantsTest, DirectionalLightsAmbientAndTheEmptyPointArray) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  owner.render_states.value[RenderStateBlock::kLighting] = 1;
  owner.view_matrix = identity_matrix;  // looking along z
  add_light(0, light(D3DLIGHT_DIRECTIONAL, {}, {1, 0, 0}));
  add_light(1, light(D3DLIGHT_DIRECTIONAL, {}, {0, 0, 1}));
  add_light(2, light(D3DLIGHT_DIRECTIONAL, {}, {0, 0, -1}));
  dev->SetRenderState(D3DRS_AMBIENT, 0xFF336699);
  VertexShaderEntry e = entry_with(1, {{VSC_DIRECTIONAL_LIGHT_DIRECTION, 20},
                                       {VSC_POINT_LIGHT_ATTENUATION, 30},
                                       {VSC_AMBIENT_LIGHT_COLOR, 31},
                                       {VSC_ACCOUNT_POINT_LIGHT, 0},
                                       {VSC_ACCOUNT_DIRECTIONAL_LIGHT, 2}});
  e.lighting = 1;
  junk(30, 2);
  junk_int(2);
  // Without a directional or view change the directions wait.
  b.set_light_constants(&e);
  // Point lights do not wait for a bit from the test: the same call that leaves this count at 99
  // writes the point light count below.
  EXPECT_EQ(read_int_constant(2)[0], 99);
  EXPECT_EQ(read_constant(31)[0], 99.0f);
  // No point light: counted 0 and the first attenuation cleared.
  EXPECT_EQ(read_int_constant(0), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(read_constant(30), (V4{0, 0, 0, 0}));

  // Directions and ambient colour have separate bits, and both are raised so that one call sends
  // both groups.
  b.dirty |= VertexShaderBuilder::kDirtyDirectional | VertexShaderBuilder::kDirtyAmbient;
  b.set_light_constants(&e);
  // Most along the view first.
  EXPECT_EQ(read_constant(20), (V4{0, 0, 1, 0}));
  EXPECT_EQ(read_constant(21), (V4{1, 0, 0, 0}));
  EXPECT_EQ(read_constant(22), (V4{0, 0, -1, 0}));
  EXPECT_EQ(read_int_constant(2), (std::vector<int>{3, 0, 1, 0}));
  // 0xFF336699 is split into red 0x33, green 0x66 and blue 0x99, each divided by 255. The alpha
  // byte is dropped and w becomes 0.
  V4 ambient = read_constant(31);
  EXPECT_FLOAT_EQ(ambient[0], 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(ambient[1], 0x66 / 255.0f);
  EXPECT_FLOAT_EQ(ambient[2], 0x99 / 255.0f);
  EXPECT_EQ(ambient[3], 0.0f);
  EXPECT_EQ(b.dirty, 0u);
}

// Follows the dot3 light through its sources: none at all, then a light slot, then the scene of
// the shadow view. The flag that limits the message to one showing is static, so the fixture
// clears it before each test.
TEST_F(ConstantsTest, Dot3LightFromTheSceneOrTheSlotAndTheMessageOnce) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  VertexShaderEntry e = entry_with(5, {{VSC_DOT3_LIGHT_DIRECTION, 10}, {VSC_DOT3_LIGHT_DIFFUSE, 12}}, VSF_DOT3);
  {
    // The recorder lives in its own block, so it takes in the message boxes of these two calls
    // alone.
    kvtest::BoxRecorder boxes;
    b.apply_constants(&e);
    b.apply_constants(&e);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, "No Dot3 light assigned for dot3 vertex!");
  }
  D3DLIGHT9 slot = light(D3DLIGHT_DIRECTIONAL, {}, {0, 0, 1});
  slot.Diffuse = {0.5f, 0.25f, 1, 0};
  add_light(2, slot);
  b.set_dot3_light(2);
  b.apply_constants(&e);
  // The direction is negated, so it points towards the light: (0, 0, 1) arrives as (0, 0, -1).
  // Negative zero compares equal to zero, so the signs of the first two do not matter.
  EXPECT_EQ(read_constant(10), (V4{-0.0f, -0.0f, -1, 0}));
  // The light's alpha is 0, yet w arrives as 1: only red, green and blue come from the light.
  EXPECT_EQ(read_constant(12), (V4{0.5f, 0.25f, 1, 1}));
  // The shadow view's scene has a light of its own, which wins.
  ShaderView view;
  view.has_dot3_light = true;
  view.dot3_light = light(D3DLIGHT_DIRECTIONAL, {}, {1, 0, 0});
  b.shadow_view = &view;
  b.apply_constants(&e);
  EXPECT_EQ(read_constant(10)[0], -1.0f);

  // With the dot3 option of the configuration, the dot3 light's diffuse
  // share is left to the bump stages.
  const u8 saved = game_config.shader_switch1;
  game_config.shader_switch1 = 1;
  owner.render_states.value[RenderStateBlock::kLighting] = 1;
  VertexShaderEntry lit = entry_with(5, {{VSC_DIRECTIONAL_LIGHT_DIFFUSE, 20}}, VSF_DOT3);
  b.dirty |= VertexShaderBuilder::kDirtyDirectional;
  b.set_light_constants(&lit);
  // Slot 2 holds the owner's only light and was chosen as the dot3 light above, so its diffuse of
  // (0.5, 0.25, 1) is sent as zero here.
  EXPECT_EQ(read_constant(20), (V4{0, 0, 0, 0}));
  // The setting is global and would carry over into later tests. The checks above are EXPECT,
  // which go on after a failure, so this line is still reached.
  game_config.shader_switch1 = saved;
}

TEST_F(ConstantsTest, ClipPlaneOnlyWhereTheDeviceHasNone) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  const float p0[4] = {1, 0, 0, -1}, p2[4] = {0, 1, 0, -2};
  dev->SetClipPlane(0, p0);
  dev->SetClipPlane(2, p2);
  VertexShaderEntry e = entry_with(7, {{VSC_CLIP_PLANE, 3}});
  // Mask 0x5 enables planes 0 and 2, and the lowest one is sent; 0x4 leaves plane 2. With none
  // enabled a zero plane goes out, which replaces an older one. When the device offers six planes
  // of its own, the register stays at 99.
  struct Case {
    DWORD user_planes, enabled;
    V4 expected;
  } cases[] = {{0, 0x5, {1, 0, 0, -1}}, {0, 0x4, {0, 1, 0, -2}}, {0, 0, {0, 0, 0, 0}}, {6, 0x5, {99, 99, 99, 99}}};
  for (const Case& c : cases) {
    owner.caps.MaxUserClipPlanes = c.user_planes;
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, c.enabled);
    junk(3);
    // No dirty bit is raised between the cases, so the plane has to be worked out anew at each
    // run.
    b.apply_constants(&e);  // skinned runs clip in the shader
    EXPECT_EQ(read_constant(3), c.expected) << c.user_planes << " " << c.enabled;
  }
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

TEST_F(ConstantsTest, MatricesMaterialTextureTransformsAndStages) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  // world_cache and object_world get different offsets, so each register shows which of the two it
  // was filled from.
  owner.world_cache = vertex_shader_constants_translation(1, 2, 3);
  owner.object_world = vertex_shader_constants_translation(7, 8, 9);
  owner.view_matrix = vertex_shader_constants_translation(0, 0, 5);
  owner.projection_matrix = identity_matrix;
  owner.projection_matrix._11 = owner.projection_matrix._22 = 2;
  D3DMATERIAL9 m{};
  m.Diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  m.Power = 5;
  dev->SetMaterial(&m);
  D3DMATRIX tex = identity_matrix;
  // For two-component coordinates the third row holds the offset, here 0.5 in u and 0.25 in v.
  tex._31 = 0.5f, tex._32 = 0.25f;
  dev->SetTransform(D3DTS_TEXTURE1, &tex);
  owner.stage_states[1].value[StageStateBlock::kTransformFlags] = D3DTTFF_COUNT2;
  // Stage 2 starts with something other than its own number, so the loop further down can see it
  // put back to 2.
  owner.stage_states[2].value[StageStateBlock::kTexCoordIndex] = 0x10000;
  VertexShaderEntry e = entry_with(1,
                                   {{VSC_WORLDVIEWPROJ, 0},
                                    {VSC_WORLD, 4},
                                    {VSC_MODEL_TO_WORLD, 8},
                                    {VSC_EYE, 12},
                                    {VSC_TEXTURE_TRANSFORM_0, 16},
                                    {VSC_TEXTURE_TRANSFORM_1, 20},
                                    {VSC_WORLDVIEWIT, 24},
                                    {VSC_CONSTANT_VALUES, 32},
                                    {VSC_MATERIAL_DIFFUSE, 33},
                                    {VSC_MATERIAL_SPECULAR_POWER, 34},
                                    {VSC_CUBE_MAPPING_TEXTURE_TRANSFORMATION, 36}},
                                   VSF_SHADER);
  e.shade_mode = 14;
  b.apply_constants(&e);
  // World, view and projection in row-vector order.
  EXPECT_EQ(through(0, 0, 0, 0), (V4{2, 4, 8, 1}));
  EXPECT_EQ(through(0, 1, 0, 0), (V4{4, 4, 8, 1}));
  EXPECT_EQ(read_constant(4, 3), (V4{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}));
  EXPECT_EQ(read_constant(8)[3], 7.0f);
  EXPECT_EQ(read_constant(12), (V4{0, 0, -5, 1}));
  // The inverse of world x view, transposed: rows carry its columns.
  EXPECT_EQ(read_constant(24, 3), (V4{1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -8}));
  // The fourth value is given by its bit pattern, so that no rounding of a decimal literal enters
  // the exact comparison.
  EXPECT_EQ(read_constant(32), (V4{0, 0.5f, 1, std::bit_cast<float>(0x3FB8AA3Bu)}));
  EXPECT_EQ(read_constant(33), (V4{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(read_constant(34), (V4{5, 5, 5, 5}));
  EXPECT_EQ(read_constant(36, 3), (V4{0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0}));
  // Untransformed stage 0 gets the identity, stage 1 its matrix as it is.
  EXPECT_EQ(read_constant(16, 4), (V4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // Register 22 is the third of the four that start at 20, so it holds the third matrix row as
  // stored, not transposed.
  EXPECT_EQ(read_constant(22), (V4{0.5f, 0.25f, 1, 0}));
  // The shader makes the coordinates: stages 0 to 5 read their own set
  // untransformed, and the stage set-up runs again at the next run.
  for (u32 s = 0; s < 6; ++s) {
    EXPECT_EQ(owner.stage_states[s].value[StageStateBlock::kTexCoordIndex], s);
    EXPECT_EQ(owner.stage_states[s].value[StageStateBlock::kTransformFlags], 0u);
  }
  EXPECT_EQ(owner.dirty, 1u);
  EXPECT_EQ(b.dirty & (VertexShaderBuilder::kDirtyView | VertexShaderBuilder::kDirtyProjection |
                       VertexShaderBuilder::kDirtyWorld),
            0u);

  // Matrices wait for a world change; texture transforms are sent always.
  junk(0, 4);
  junk(16);
  b.apply_constants(&e);
  EXPECT_EQ(read_constant(0)[0], 99.0f);
  EXPECT_EQ(read_constant(16)[0], 1.0f);
  b.dirty |= VertexShaderBuilder::kDirtyWorld;
  b.apply_constants(&e);
  EXPECT_EQ(through(0, 0, 0, 0), (V4{2, 4, 8, 1}));

  // Skinned vertices are in world space already; shade mode 54 takes the
  // stage matrix transposed.
  VertexShaderEntry skin = entry_with(7, {{VSC_WORLDVIEWPROJ, 0}, {VSC_WORLD, 4}, {VSC_TEXTURE_TRANSFORM_1, 20}}, 0, 2);
  skin.shade_mode = 54;
  // The first run cleared this flag, so it is set again; otherwise stage 1 would count as
  // untransformed and get the identity.
  owner.stage_states[1].value[StageStateBlock::kTransformFlags] = D3DTTFF_COUNT2;
  b.apply_constants(&skin);
  // Only the view's 5 in z is left: the world offset (1, 2, 3) is not applied a second time, and
  // the world registers below hold the identity. The new serial makes the matrices go out without
  // a dirty bit.
  EXPECT_EQ(through(0, 0, 0, 0), (V4{0, 0, 5, 1}));
  EXPECT_EQ(read_constant(4, 3), (V4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
  // Transposed, the first register is the matrix's first column, with the u offset 0.5 in its
  // third place.
  EXPECT_EQ(read_constant(20), (V4{1, 0, 0.5f, 0}));
}

// Two passes choose their light differently: drawing the map takes the light flagged for it,
// receiving takes the last one that may cast. The light values are sent at each run, since no
// dirty bit is raised between the changes.
TEST_F(ConstantsTest, ShadowMapLightOfTheScene) {
  ShaderView view;
  own(2, 256);
  VertexShaderBuilder b(owner);
  b.shadow_view = &view;
  owner.world_cache = vertex_shader_constants_translation(1, 0, 0);
  // dir_x goes into both the direction and the red of the diffuse, so the x of either register
  // tells which light was chosen.
  auto make = [](float dir_x, bool renders, bool casts, bool suppressed) {
    ShaderLight l;
    l.record = light(D3DLIGHT_DIRECTIONAL, {}, {dir_x, 0, 0});
    l.record.Diffuse = {dir_x, 0, 0, 1};
    l.renders_shadow = renders, l.casts_shadow = casts, l.skip_shadow = suppressed;
    l.shadow_view = identity_matrix;
    l.shadow_projection = identity_matrix;
    l.shadow_projection._11 = l.shadow_projection._22 = 0.5f;
    l.shadow_projection._33 = 0.25f;
    l.shadow_map_width = 256;
    return l;
  };
  const std::initializer_list<std::pair<u32, i32>> regs = {{VSC_WORLDVIEWPROJLIGHT, 0},
                                                           {VSC_SHADOW_SLOPE_BIAS, 4},
                                                           {VSC_SHADOW_MAP_DIRECTIONAL_LIGHT_DIRECTION, 5},
                                                           {VSC_SHADOW_MAP_DIRECTIONAL_LIGHT_DIFFUSE, 9}};

  // Drawing the map: the light flagged for it, else the last one.
  VertexShaderEntry render = entry_with(1, regs, VSF_RENDER_SHADOW_MAP, 1);
  view.lights = {make(0.1f, false, true, false), make(0.2f, true, true, false), make(0.3f, false, true, false)};
  view.ready = true;
  b.apply_constants(&render);
  // The world moves the origin to x = 1 and the light's projection halves it.
  EXPECT_EQ(through(0, 0, 0, 0), (V4{0.5f, 0, 0, 1}));
  // The projection spans 2 / 0.5 = 4 units, so one of the 256 texels covers 0.015625. Times the
  // depth scale 0.25 this gives about 0.0039.
  EXPECT_FLOAT_EQ(read_constant(4)[0], (2 / 0.5f) / 256 * 0.25f);
  EXPECT_FLOAT_EQ(read_constant(4)[2], 0.001f);
  EXPECT_FLOAT_EQ(read_constant(5)[0], 0.2f);
  view.lights[1].renders_shadow = false;
  b.apply_constants(&render);
  EXPECT_FLOAT_EQ(read_constant(5)[0], 0.3f);
  // Not while the view cannot draw.
  view.ready = false;
  junk(5);
  b.apply_constants(&render);
  EXPECT_EQ(read_constant(5)[0], 99.0f);

  // Receiving: every casting light that is not suppressed, the last wins.
  view.ready = true;
  VertexShaderEntry apply = entry_with(1, regs, VSF_APPLY_SHADOW_MAP, 2);
  // The second light does not cast and the third is suppressed, so the first is the last one left,
  // with 0.1.
  view.lights = {make(0.1f, false, true, false), make(0.2f, false, false, false), make(0.3f, false, true, true)};
  b.apply_constants(&apply);
  EXPECT_FLOAT_EQ(read_constant(9)[0], 0.1f);
  // Skinned vertices are in world space: no world matrix in the product.
  VertexShaderEntry skin = entry_with(7, regs, VSF_APPLY_SHADOW_MAP, 3);
  b.apply_constants(&skin);
  EXPECT_EQ(through(0, 0, 0, 0), (V4{0, 0, 0, 1}));
}

// Each blend matrix takes three transposed registers, so matrix 1 starts at register 3. Both are
// read from the device's world transforms, not from the owner's cached matrices.
TEST_F(ConstantsTest, BlendedRunsOutsideShadowPassesGetTheirWorldMatrices) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  D3DMATRIX w0 = vertex_shader_constants_translation(1, 0, 0), w1 = vertex_shader_constants_translation(0, 2, 0);
  dev->SetTransform(D3DTS_WORLD, &w0);
  dev->SetTransform(D3DTS_WORLD1, &w1);
  const std::initializer_list<std::pair<u32, i32>> regs = {{VSC_VERTEX_BLEND_MATRIX_0, 0},
                                                           {VSC_VERTEX_BLEND_MATRIX_1, 3}};
  VertexShaderEntry normal = entry_with(8, regs, VSF_FOG_LINEAR_TEX, 1);
  b.apply_constants(&normal);
  EXPECT_EQ(read_constant(0, 3), (V4{1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(read_constant(3, 3), (V4{1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1, 0}));
  // In the shadow passes the drawing code loads them itself.
  VertexShaderEntry shadow = entry_with(8, regs, VSF_APPLY_SHADOW_MAP, 2);
  // Six registers cover both matrices, removing what the first run left there.
  junk(0, 6);
  b.apply_constants(&shadow);
  EXPECT_EQ(read_constant(0)[0], 99.0f);
}
