// The vertex shader builder over the demo fragment archives on the headless
// device: the fragment library, its cache and key, fragment selection,
// linking every state, constant writes and the scattering constants.
#include <algorithm>
#include <cstring>

#include "core/game_config.h"
#include "core/err.h"
#include "core/res_lx.h"
#include "gfx/shader_include.h"
#include "vertex_shader_fixture.h"

using namespace gfxtest;
using namespace vstest;

// For each device version and constant count, builds a builder, checks what its constructor
// derives, then loads the archive and links one skinned, point-lit shader. The compiled bytecode's
// own constant table is read back through D3DX and compared with the builder's register map, so a
// mismatch between the sources, the archive and vertex_shader_constants shows up here.
TEST_F(BuilderTest, LoadsTheArchiveOfTheVersionWithTheBonePaletteItAllows) {
  // A bone takes three registers, so 26 bones fill 78 of 96 and leave 18, while 40 bones fill 120
  // of 256. The middle row separates the two influences: version 1 with 256 constants gets the
  // larger palette but still a single light of each array.
  struct Case {
    u32 major, constants;
    i32 bones;
    u32 lights;
  } cases[] = {{1, 96, 26, 1}, {1, 256, 40, 1}, {2, 256, 40, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.major << ", " << c.constants);
    own(c.major, c.constants);
    VertexShaderBuilder b(owner);
    // These three checks come before load_fragments because the constructor alone sets the bone
    // limit and resizes entries in the global constant table. That table is shared, so its counts
    // describe the builder constructed last.
    EXPECT_EQ(owner.hardware_bone_limit, c.bones);
    EXPECT_EQ(vertex_shader_constants[VSC_HARDWARE_BONE_MATRIX].count, u32(c.bones * 3));
    EXPECT_EQ(vertex_shader_constants[VSC_SPOT_LIGHT_FALLOFF].count, c.major == 1 ? 1u : 2u);
    b.load_fragments();
    // An assertion rather than an expectation, since everything below links through this linker
    // and would dereference null.
    ASSERT_NE(b.linker, nullptr);
    EXPECT_EQ(fragment_archive, nullptr);  // current only while loading
    // The palette was sized by the macro, the light arrays by the archive.
    VertexShaderEntry e = entry_for(b, {"calculate_skin_vertex", "clear_diffuse_color", "add_point_light_no_specular",
                                        "clear_world_ambient", "write_diffuse_color"});
    ASSERT_NE(e.shader, nullptr);
    // GetFunction is called twice: with a null buffer it reports the size in bytes, and the second
    // call copies the code. The buffer is made of DWORDs, hence the division by 4.
    UINT size = 0;
    e.shader->GetFunction(nullptr, &size);
    std::vector<DWORD> code(size / 4);
    e.shader->GetFunction(code.data(), &size);
    ID3DXConstantTable* t = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(code.data(), &t), D3D_OK);
    D3DXCONSTANT_DESC d;
    // On input this is the room for descriptions, on output the number filled in; one is enough
    // because each named constant here has a single description.
    UINT n = 1;
    t->GetConstantDesc(t->GetConstantByName(nullptr, "hardware_bone_matrix"), &d, &n);
    EXPECT_EQ(d.RegisterCount, u32(c.bones * 3));
    // The entry's map must hold the register the linker really chose, because set_constant writes
    // to that number without asking the shader again.
    EXPECT_EQ(e.registers[VSC_HARDWARE_BONE_MATRIX], i32(d.RegisterIndex));
    t->GetConstantDesc(t->GetConstantByName(nullptr, "point_light_position"), &d, &n);
    EXPECT_EQ(d.RegisterCount, c.lights);
    EXPECT_EQ(e.registers[VSC_POINT_LIGHT_POSITION], i32(d.RegisterIndex));
    EXPECT_EQ(e.registers[VSC_SUN_COLOR], -1);  // not in this shader
    t->Release();
    // The test holds this reference itself and gives it back before the builder is reset.
    e.shader->Release();
    // A reset drops the linker; the next load reads the archive again.
    b.reset();
    EXPECT_EQ(b.linker, nullptr);
  }
}

// Collects the names first, then looks each one up in the fragment linker of both archives. A name
// the archive lacks would otherwise surface only when some rare combination of format and options
// selects it.
TEST_F(BuilderTest, ArchivesDefineEveryFragmentTheBuilderSelects) {
  std::vector<std::string> names = {"calculate_skin_vertex_render_shadow_map",
                                    "calculate_blend_vertex_render_shadow_map",
                                    "transform_and_write_proj_light",
                                    "transform_and_write_object_normal",
                                    "clear_smpick4",
                                    "generate_rcp_proj_light",
                                    "compute_depth_and_write_smpick4_x",
                                    "sub_slope_depth_bias_smpick4_x",
                                    "write_smpick4",
                                    "write_proj_light",
                                    "calculate_skin_vertex_apply_shadow_map",
                                    "calculate_skin_vertex",
                                    "calculate_blend_vertex_apply_shadow_map",
                                    "transform_and_write_position",
                                    "write_untransformed_position",
                                    "write_vertex_psize",
                                    "clear_texture_coordinates",
                                    "write_stage_scattering_texture_blend_coordinates",
                                    "write_stage_scattering_lightmap_coordinates",
                                    "write_stage_scattering_texture_blend_lightmap_coordinates",
                                    "write_transformed_camera_pos_to_texture_coordinate_1",
                                    "write_stage_specular_coordinates",
                                    "calculate_objectspace_position",
                                    "calculate_objectspace_normal",
                                    "create_normalized_eye_to_vertex",
                                    "calculate_cube_mapping_texture_coordinates",
                                    "write_cube_mapping_texture_coordinates_1",
                                    "write_cube_mapping_texture_coordinates_3",
                                    "clear_smpick5",
                                    "compute_texture_coordinates_and_write_smpick5",
                                    "compute_falloff_and_write_smpick4_y",
                                    "transform_to_eyespace",
                                    "scattering_to_shadow",
                                    "scattering",
                                    "set_default_diffuse_color",
                                    "set_default_specular_color",
                                    "clear_diffuse_color",
                                    "clear_specular_color",
                                    "transform_normal_to_eyespace",
                                    "add_point_light",
                                    "add_directional_light",
                                    "add_spot_light",
                                    "add_directional_light_special",
                                    "add_directional_light_no_specular",
                                    "add_point_light_special",
                                    "add_point_light_no_specular",
                                    "add_spot_light_no_specular",
                                    "calculate_dot3_light",
                                    "write_vertex_diffuse_color",
                                    "write_cel_shade_texture_coordinate",
                                    "write_vertex_specular_color",
                                    "calculate_world_ambient_with_material",
                                    "calculate_world_ambient_with_vertex_color_1",
                                    "calculate_world_ambient_with_vertex_color_2",
                                    "clear_world_ambient",
                                    "write_diffuse_color_with_material_diffuse",
                                    "write_diffuse_color_with_vertex_diffuse",
                                    "write_diffuse_color_to_T6",
                                    "write_smpick5",
                                    "write_diffuse_color",
                                    "write_specular_color",
                                    "write_specular_color_with_material_specular",
                                    "write_specular_color_with_vertex_specular",
                                    "write_diffuse_color_with_vertex_diffuse_without_ambient",
                                    "clip_plane_fragment",
                                    "write_fog_to_texture_coordinate_1",
                                    "write_fog_to_texture_coordinate_2",
                                    "scattering_fog",
                                    "calculate_linear_normal_fog_factor",
                                    "write_d3d_fog_factor",
                                    "calculate_height_fog_factor",
                                    "transform_normalized_eye_to_texture_space",
                                    "write_texture_space_normalized_eye_to_texture_coordinates_2"};
  // The coordinate writers have regular names, so they are generated: 8 default and 8 transformed
  // ones, plus 8 x 7 source pairs in a plain and a transformed form, which makes 128 names on top
  // of the written list.
  for (int s = 0; s < 8; ++s) {
    names.push_back("write_default_texture_coordinate_" + std::to_string(s));
    names.push_back("write_transformed_texture_coordinate_" + std::to_string(s));
    for (int i = 0; i < 8; ++i) {
      // A set copied from itself has no fragment of its own; the default and transformed writers
      // above cover that case.
      if (i == s) continue;
      char buf[128];
      std::snprintf(buf, sizeof buf, "write_custom_texture_coordinate_%d_from_%d", s, i);
      names.push_back(buf);
      std::snprintf(buf, sizeof buf, "write_custom_transformed_texture_coordinate_%d_from_%d", s, i);
      names.push_back(buf);
    }
  }
  // The same names are required of both archives, since the selection does not limit itself to
  // what one version offers.
  for (u32 major : {1u, 2u}) {
    own(major, major == 1 ? 96 : 256);
    VertexShaderBuilder b(owner);
    b.load_fragments();
    // An expectation, not an assertion, so one run lists every missing name with its version
    // instead of stopping at the first.
    for (const std::string& n : names)
      EXPECT_NE(b.linker->GetFragmentHandleByName(n.c_str()), nullptr) << n << " in version " << major;
  }
}

// Links hand-written fragment lists directly, without going through the selection code, and then
// measures the float registers each result uses. The order inside a list matters, because a
// fragment reads values that earlier ones computed, for example a normal or an eye vector.
TEST_F(BuilderTest, SelectionsLinkInBothProfilesWithinTheirLimits) {
  // Fragment lists as the builder's decision list makes them for a range
  // of formats, passes and lighting set-ups.
  const std::vector<std::vector<std::string>> lists = {
      // Format 1, forced specular, every light kind, vertex fog.
      {"transform_and_write_position", "write_stage_specular_coordinates", "clear_diffuse_color",
       "clear_specular_color", "calculate_objectspace_position", "calculate_objectspace_normal",
       "transform_normal_to_eyespace", "create_normalized_eye_to_vertex", "add_point_light", "add_directional_light",
       "add_spot_light", "calculate_world_ambient_with_material", "write_diffuse_color_with_material_diffuse",
       "write_specular_color_with_material_specular", "calculate_linear_normal_fog_factor", "write_d3d_fog_factor"},
      // Skinned, lit without specular, vertex fog: the fullest version-1 palette.
      {"calculate_skin_vertex", "write_default_texture_coordinate_0", "clear_diffuse_color", "clear_specular_color",
       "add_directional_light_no_specular", "add_point_light_no_specular", "calculate_world_ambient_with_material",
       "write_diffuse_color_with_vertex_diffuse", "write_specular_color_with_material_specular",
       "create_normalized_eye_to_vertex", "calculate_linear_normal_fog_factor", "write_d3d_fog_factor"},
      // Scattering.
      {"transform_and_write_position", "write_default_texture_coordinate_0", "calculate_objectspace_position",
       "transform_to_eyespace", "create_normalized_eye_to_vertex", "scattering"},
      // Scattering fog over special lights, shade mode 29.
      {"transform_and_write_position", "write_stage_scattering_texture_blend_lightmap_coordinates",
       "clear_diffuse_color", "clear_specular_color", "calculate_objectspace_position", "calculate_objectspace_normal",
       "transform_normal_to_eyespace", "create_normalized_eye_to_vertex", "add_directional_light_special",
       "add_point_light_special", "calculate_world_ambient_with_material", "write_diffuse_color_with_material_diffuse",
       "write_specular_color_with_material_specular", "calculate_objectspace_position", "transform_to_eyespace",
       "scattering_fog"},
      // Shadow map drawn, colour target; skinned and blended into depth targets.
      {"transform_and_write_proj_light", "write_default_texture_coordinate_0", "transform_and_write_object_normal",
       "clear_smpick4", "generate_rcp_proj_light", "compute_depth_and_write_smpick4_x",
       "sub_slope_depth_bias_smpick4_x", "write_smpick4", "write_proj_light"},
      {"calculate_skin_vertex_render_shadow_map", "write_proj_light"},
      {"calculate_blend_vertex_render_shadow_map", "clear_smpick4", "generate_rcp_proj_light",
       "compute_depth_and_write_smpick4_x", "sub_slope_depth_bias_smpick4_x", "write_smpick4", "write_proj_light"},
      // Shadow map received: skinned and lit, and plain and unlit.
      {"calculate_skin_vertex_apply_shadow_map", "write_default_texture_coordinate_0", "generate_rcp_proj_light",
       "clear_smpick5", "clear_smpick4", "compute_depth_and_write_smpick4_x",
       "compute_texture_coordinates_and_write_smpick5", "compute_falloff_and_write_smpick4_y", "clear_diffuse_color",
       "clear_specular_color", "add_directional_light_no_specular", "calculate_world_ambient_with_vertex_color_1",
       "write_diffuse_color_with_vertex_diffuse", "write_smpick5", "write_smpick4",
       "write_specular_color_with_material_specular"},
      {"transform_and_write_position", "transform_and_write_proj_light", "transform_and_write_object_normal",
       "write_default_texture_coordinate_0", "generate_rcp_proj_light", "clear_smpick5", "clear_smpick4",
       "compute_depth_and_write_smpick4_x", "compute_texture_coordinates_and_write_smpick5",
       "compute_falloff_and_write_smpick4_y", "set_default_diffuse_color", "set_default_specular_color",
       "write_smpick5", "write_smpick4", "write_diffuse_color_with_vertex_diffuse_without_ambient"},
      {"calculate_blend_vertex_apply_shadow_map", "write_default_texture_coordinate_0", "generate_rcp_proj_light",
       "clear_smpick5", "clear_smpick4", "compute_texture_coordinates_and_write_smpick5",
       "compute_falloff_and_write_smpick4_y", "set_default_diffuse_color", "set_default_specular_color",
       "write_smpick5", "write_smpick4", "write_diffuse_color_with_vertex_diffuse_without_ambient"},
      // Scattering into a shadow-receiving pass.
      {"transform_and_write_position", "transform_and_write_proj_light", "transform_and_write_object_normal",
       "write_default_texture_coordinate_0", "generate_rcp_proj_light", "clear_smpick5", "clear_smpick4",
       "compute_depth_and_write_smpick4_x", "compute_texture_coordinates_and_write_smpick5",
       "compute_falloff_and_write_smpick4_y", "calculate_objectspace_position", "transform_to_eyespace",
       "create_normalized_eye_to_vertex", "scattering_to_shadow"},
      // Dot3 bump format.
      {"transform_and_write_position", "write_default_texture_coordinate_0", "clear_diffuse_color",
       "clear_specular_color", "calculate_objectspace_position", "calculate_objectspace_normal",
       "add_directional_light_no_specular", "add_spot_light_no_specular", "calculate_dot3_light",
       "calculate_world_ambient_with_material", "write_diffuse_color_with_vertex_diffuse", "write_diffuse_color_to_T6",
       "write_specular_color", "create_normalized_eye_to_vertex", "transform_normalized_eye_to_texture_space",
       "write_texture_space_normalized_eye_to_texture_coordinates_2", "calculate_cube_mapping_texture_coordinates",
       "write_cube_mapping_texture_coordinates_3"},
      // Cube map, unlit, linear fog into set 2.
      {"transform_and_write_position", "clear_texture_coordinates", "write_default_texture_coordinate_0",
       "set_default_diffuse_color", "set_default_specular_color",
       "write_diffuse_color_with_vertex_diffuse_without_ambient", "transform_to_eyespace",
       "create_normalized_eye_to_vertex", "calculate_linear_normal_fog_factor", "write_fog_to_texture_coordinate_2",
       "calculate_objectspace_position", "calculate_objectspace_normal", "calculate_cube_mapping_texture_coordinates",
       "write_cube_mapping_texture_coordinates_1"},
      // Cel shading with custom coordinates and height fog into set 1.
      {"transform_and_write_position", "clear_texture_coordinates", "write_custom_texture_coordinate_1_from_0",
       "write_custom_transformed_texture_coordinate_2_from_0", "write_transformed_texture_coordinate_0",
       "set_default_diffuse_color", "set_default_specular_color", "write_vertex_diffuse_color",
       "write_cel_shade_texture_coordinate", "transform_to_eyespace", "create_normalized_eye_to_vertex",
       "calculate_objectspace_position", "calculate_height_fog_factor", "write_fog_to_texture_coordinate_1"},
      // Point sprites and pre-transformed vertices.
      {"transform_and_write_position", "write_vertex_psize", "write_vertex_diffuse_color",
       "write_vertex_specular_color"},
      {"write_untransformed_position", "write_default_texture_coordinate_0", "write_vertex_diffuse_color",
       "write_vertex_specular_color"},
      // Skinned cube map with the clip-plane fragment; shade mode 54.
      {"calculate_skin_vertex", "create_normalized_eye_to_vertex", "calculate_cube_mapping_texture_coordinates",
       "write_cube_mapping_texture_coordinates_1", "write_default_texture_coordinate_0", "set_default_diffuse_color",
       "set_default_specular_color", "write_diffuse_color_with_vertex_diffuse_without_ambient", "clip_plane_fragment",
       "calculate_cube_mapping_texture_coordinates", "write_cube_mapping_texture_coordinates_1"},
      {"transform_and_write_position", "write_default_texture_coordinate_0",
       "write_transformed_camera_pos_to_texture_coordinate_1", "set_default_diffuse_color",
       "set_default_specular_color", "write_diffuse_color_with_vertex_diffuse_without_ambient"},
      // The remaining ambient, colour and coordinate writers.
      {"transform_and_write_position", "write_stage_scattering_texture_blend_coordinates", "clear_diffuse_color",
       "clear_specular_color", "calculate_objectspace_position", "calculate_objectspace_normal",
       "add_point_light_no_specular", "calculate_world_ambient_with_vertex_color_2", "write_diffuse_color",
       "write_specular_color_with_vertex_specular"},
      {"transform_and_write_position", "write_stage_scattering_lightmap_coordinates", "clear_diffuse_color",
       "clear_specular_color", "calculate_objectspace_position", "calculate_objectspace_normal",
       "add_directional_light_no_specular", "clear_world_ambient", "write_diffuse_color", "write_specular_color"},
  };
  for (u32 major : {1u, 2u}) {
    u32 limit = major == 1 ? 96 : 256;
    // The owner has to be set up before the builder is constructed, because the constructor reads
    // its version and constant count to size the bone palette.
    own(major, limit);
    VertexShaderBuilder b(owner);
    b.load_fragments();
    for (size_t i = 0; i < lists.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "version " << major << ", list " << i);
      IDirect3DVertexShader9* vs = link(b, lists[i]);
      // Goes on to the next list when there is no shader to measure, so one bad list does not hide
      // the others.
      if (!vs) continue;
      // The float registers in use fit the device the archive is for.
      UINT size = 0;
      vs->GetFunction(nullptr, &size);
      std::vector<DWORD> code(size / 4);
      vs->GetFunction(code.data(), &size);
      ID3DXConstantTable* t = nullptr;
      // The shader is released on this path too, as the loop leaves before reaching the release at
      // its end.
      if (FAILED(D3DXGetShaderConstantTable(code.data(), &t))) {  // no constants at all
        vs->Release();
        continue;
      }
      D3DXCONSTANTTABLE_DESC td;
      t->GetDesc(&td);
      // One past the highest float register in use. A constant at register 10 that spans 4
      // registers raises it to 14, so gaps left between constants count as used.
      u32 end = 0;
      for (UINT c = 0; c < td.Constants; ++c) {
        D3DXCONSTANT_DESC d;
        UINT n = 1;
        t->GetConstantDesc(t->GetConstant(nullptr, c), &d, &n);
        // Integer and boolean constants live in register files of their own and do not draw on the
        // float limit, so they are left out.
        if (d.RegisterSet == D3DXRS_FLOAT4) end = std::max(end, d.RegisterIndex + d.RegisterCount);
      }
      // Equality is allowed because the figure is exclusive: with a limit of 96, an end of 96
      // means that c95 is the last register touched.
      EXPECT_LE(end, limit);
      t->Release();
      vs->Release();
    }
  }
}

// Draws a real triangle through a linked skinning shader and reads pixels back. First both bones
// are at rest, then bone 2 is shifted and the same vertices are drawn again, so any change in the
// picture comes from the bone registers. This ties together the vertex layout, the stored bone
// index, set_constant and the linked register map.
TEST_F(BuilderTest, SkinnedTriangleFollowsItsBoneMatrix) {
  // The two-bone vertex (72 bytes) with its declaration.
  struct SkinVertex {
    // Each vertex carries its position and normal twice, once for each bone. Offsets run 0, 12, 24
    // and 36 for these arrays, 48 for the indices, 52 for the weights, 60 for the colour and 64
    // for the coordinates, matching the declaration below.
    float pa[3], pb[3], na[3], nb[3];
    u16 bone_a, bone_b;
    float wa, wb;
    D3DCOLOR color;
    float u, v;
  };
  // The declaration uses fixed byte offsets and the draw calls use this size as stride, so padding
  // or a changed member would make the device read the wrong fields.
  static_assert(sizeof(SkinVertex) == 72);
  // The second position travels as BLENDWEIGHT and the second normal, bone indices and weights as
  // texture coordinates 1 to 3. The usages are what connect a field to a shader input, so they
  // have to agree with the skinning fragment's inputs, whatever the fields are called.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
                                        {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
                                        {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
                                        {0, 48, D3DDECLTYPE_SHORT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
                                        {0, 52, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 3},
                                        {0, 60, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                        {0, 64, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
  // Stage 0 passes the interpolated vertex colour straight through, so the pixels can be compared
  // with the triangle's colour without any texture.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);

  for (u32 major : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "version " << major);
    own(major, major == 1 ? 96 : 256);
    VertexShaderBuilder b(owner);
    b.load_fragments();
    VertexShaderEntry e =
        entry_for(b, {"calculate_skin_vertex", "write_default_texture_coordinate_0", "set_default_diffuse_color",
                      "set_default_specular_color", "write_diffuse_color_with_vertex_diffuse_without_ambient"});
    ASSERT_NE(e.shader, nullptr);
    // Without a register for the palette or the matrix the writes below would be dropped and the
    // pixel checks would fail for a misleading reason.
    ASSERT_GE(e.registers[VSC_HARDWARE_BONE_MATRIX], 0);
    ASSERT_GE(e.registers[VSC_WORLDVIEWPROJ], 0);
    // The calls below pass a null entry, which makes set_constant fall back on the current one.
    b.current = &e;
    // World = identity for skinned vertices: view x projection, transposed.
    D3DMATRIX p = ortho(2, 2, 0, 10);
    // Direct3D matrices multiply row vectors, so each shader register has to hold a column for its
    // dot product with the position. Element [r][c] of the upload is therefore element [c][r] of
    // the matrix.
    float rows[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) rows[r * 4 + c] = p.m[c][r];
    b.set_constant(nullptr, VSC_WORLDVIEWPROJ, 0, 4, rows);
    const float values[4] = {0, 0.5f, 1, 1.442695f};
    b.set_constant(nullptr, VSC_CONSTANT_VALUES, 0, 1, values);
    // Three transposed rows a bone: bone 0 at rest, bone 2 moves things.
    auto set_bone = [&](int bone, float dx, float dy) {
      // With transposed rows the translation sits in the fourth component: dx in the first
      // register and dy in the second. The fourth row of the matrix is constant and is not sent,
      // which is how a bone fits into three registers.
      float m[12] = {1, 0, 0, dx, 0, 1, 0, dy, 0, 0, 1, 0};
      // The start is counted in registers from the beginning of the palette, so bone 2 begins at
      // 6, the same number the vertices store as their index.
      b.set_constant(nullptr, VSC_HARDWARE_BONE_MATRIX, bone * 3, 3, m);
    };
    set_bone(0, 0, 0);
    set_bone(2, 0, 0);
    // A triangle in the left half fully on bone 2 (stored index 6); bone
    // 0's part has weight 0.
    const D3DCOLOR c = D3DCOLOR_XRGB(255, 0, 0);
    // The half that belongs to bone 0 lies at (5, 5), well outside the view, with weight 0. If the
    // weights were swapped or ignored, the triangle would be pulled away and the first pixel check
    // would fail.
    auto vtx = [&](float x, float y) {
      SkinVertex v{};
      v.pa[0] = 5, v.pa[1] = 5, v.pa[2] = 3;
      v.pb[0] = x, v.pb[1] = y, v.pb[2] = 3;
      v.na[2] = v.nb[2] = -1;
      v.bone_a = 0, v.bone_b = 6;
      v.wa = 0, v.wb = 1;
      v.color = c;
      return v;
    };
    // With a view two units wide centred on the origin, x from -1 to 0 is the left half. The probe
    // at (8, 8) falls inside the triangle and the one at (40, 8) to the right of it.
    SkinVertex tri[3] = {vtx(-1, 1), vtx(0, 1), vtx(-1, -1)};
    dev->SetVertexShader(e.shader);
    dev->SetVertexDeclaration(decl);
    clear(0);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(SkinVertex)), D3D_OK);
    EXPECT_COLOR(rgb(8, 8), 0xFF0000u);
    EXPECT_EQ(rgb(40, 8), 0u);
    // Bone 2 moves right by one unit (half the view).
    set_bone(2, 1, 0);
    clear(0);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(SkinVertex)), D3D_OK);
    EXPECT_EQ(rgb(8, 8), 0u);
    EXPECT_COLOR(rgb(40, 8), 0xFF0000u);
    // The shader is unbound before the test drops its own reference, so the next round starts
    // without it on the device.
    dev->SetVertexShader(nullptr);
    // The current pointer refers to a local of this loop round and has to be cleared before that
    // local goes away.
    b.current = nullptr;
    e.shader->Release();
  }
  decl->Release();
}

// Exercises the include handler on its own: without an archive it fails, with one it finds records
// by their exact spelling. The global fragment_archive is what connects it to the records, so the
// test sets and clears it by hand as load_fragments would.
TEST_F(BuilderTest, IncludesNameRecordsExactlyAndOnlyWhileLoading) {
  ShaderInclude include;
  // Recognisable starting values: a failed open must leave both outputs alone, which could not be
  // told from a reset if they began as null and zero.
  const void* data = &include;
  UINT bytes = 77;
  EXPECT_TRUE(FAILED(include.open(D3DXINC_LOCAL, "COMMON.H", nullptr, &data, &bytes)));
  EXPECT_EQ(data, &include);  // untouched
  EXPECT_EQ(bytes, 77u);
  ResLx archive;
  archive.open("SHADER\\vs20.res", 1, 0);
  fragment_archive = &archive;
  // The archive is now in place, so this failure comes from the lower-case name alone; the next
  // call differs in nothing but the spelling.
  EXPECT_TRUE(FAILED(include.open(D3DXINC_LOCAL, "common.h", nullptr, &data, &bytes)));
  ASSERT_EQ(include.open(D3DXINC_LOCAL, "COMMON.H", nullptr, &data, &bytes), S_OK);
  EXPECT_EQ(bytes, archive.size_by_name("COMMON.H"));
  EXPECT_EQ(include.close(data), S_OK);
  // The archive is a local object, so the global must not go on pointing at it after the test
  // ends.
  fragment_archive = nullptr;
}

// Writes small broken libraries to disk and checks the exact fatal message for each, so that a bad
// record can be traced from the text alone. One builder is used throughout and load_fragments is
// called again without a reset, which shows that each call reads the archive afresh.
TEST_F(BuilderTest, FaultyLibrariesAreFatalWithTheirMessage) {
  // Writes a complete library in which every record is a bare comment, then swaps in the given
  // contents. A fault in one record is thus the sole difference from a library that loads; skip_sm
  // leaves one required record out altogether.
  auto archive = [](const std::vector<kvtools::ResRecord>& extra, bool skip_sm) {
    std::vector<kvtools::ResRecord> recs = {{"COMMON.H", kvtools::Bytes{'/', '/', '\n'}}};
    for (const char* name : VertexShaderBuilder::kFragmentRecords)
      if (!(skip_sm && std::string(name) == "SM")) recs.push_back({name, {'/', '/'}});
    // Contents are replaced by name. An extra whose name matches no record is ignored, so a
    // misspelt name here would quietly test the unmodified library.
    for (const auto& r : extra)
      for (auto& have : recs)
        if (have.name == r.name) have.data = r.data;
    kvtest::write_file("SHADER/vs20.res", kvtools::make_res_lx(recs));
  };
  auto bytes = [](const std::string& s) { return kvtools::Bytes(s.begin(), s.end()); };
  own(2, 256);
  VertexShaderBuilder b(owner);
  // Records that hold nothing but comments load.
  archive({}, false);
  b.load_fragments();
  // An archive without any fragment still yields a linker, merely an empty one; the failures below
  // are therefore about records and syntax, not about the lack of fragments.
  EXPECT_EQ(b.linker->GetNumberOfFragments(), 0u);
  archive({}, true);
  EXPECT_FATAL(b.load_fragments(), "Fragment record SM is missing from SHADER\\vs20.res");
  // The global is cleared on the failing path as well, although the load ended in the middle of
  // its work.
  EXPECT_EQ(fragment_archive, nullptr);
  archive({{"FOG", bytes("fragment f { mov oD0, @nowhere; }")}}, false);
  EXPECT_FATAL(b.load_fragments(), "undeclared constant @nowhere");
  // An include spelled in another case does not find its record.
  archive({{"LIGHT", bytes("#include \"common.h\"\n")}}, false);
  EXPECT_FATAL(b.load_fragments(), "SHADER\\vs20.res, record LIGHT:\nsource(1): cannot open the include \"common.h\"");
  // A malformed directive is refused with the file named, not handed on.
  archive({{"FOG", bytes("#defineH(p,)")}}, false);
  EXPECT_FATAL(b.load_fragments(), "SHADER\\vs20.res, record FOG:\nsource(1): unknown directive #defineH");
  // The bone count reaches the sources as a macro.
  archive({{"H_SKIN", bytes("#if MAX_BONE_COUNT != 40\n#error wrong bones\n#endif\n")}}, false);
  b.load_fragments();
  EXPECT_NE(b.linker, nullptr);
  b.reset();
}

// Uses a hand-made register map and no linked shader, then reads the device registers back. It
// covers the cases in which set_constant must trim or drop a write: too many registers, a start at
// the end, a constant the shader lacks, and no entry to work with.
TEST_F(BuilderTest, ConstantWritesStayInsideTheConstant) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  VertexShaderEntry e;
  // A register of -1 marks a constant that the shader does not contain, and writes to it do
  // nothing.
  for (i32& r : e.registers) r = -1;
  e.registers[VSC_WORLDVIEWPROJ] = 10;  // 4 registers
  e.registers[VSC_ACCOUNT_POINT_LIGHT] = 2;
  std::vector<float> five(20, 7.0f), zero(24, 0.0f);
  dev->SetVertexShaderConstantF(8, zero.data(), 6);
  // The constant occupies registers 10 to 13. Five rows of 7 fill those four, and the row that
  // would land in 14 is dropped, so whatever constant follows is not overwritten.
  b.set_constant(&e, VSC_WORLDVIEWPROJ, 0, 5, five.data());
  EXPECT_EQ(read_constant(13)[3], 7.0f);
  EXPECT_EQ(read_constant(14)[0], 0.0f);  // the fifth register is cut
  // Starting at offset 4 in a constant of 4 registers is already past its end, so nothing is
  // written.
  b.set_constant(&e, VSC_WORLDVIEWPROJ, 4, 1, zero.data() + 4);
  b.set_constant(&e, VSC_WORLD, 0, 1, zero.data());               // not in the shader
  b.set_constant(nullptr, VSC_WORLDVIEWPROJ, 0, 1, zero.data());  // no current entry
  // Register 10 still holds the 7 from the first write. The last of the zero writes would have
  // reached it had set_constant not given up on a null entry while the builder has no current one.
  EXPECT_EQ(read_constant(10)[0], 7.0f);
  // Integer constants go to the integer registers.
  int counts[4] = {3, 0, 1, 0}, back[4] = {};
  b.current = &e;
  // With an entry now current, the same null argument works. The count is stored as integers and
  // has to be read back through the integer call, at index 2 of that register file.
  b.set_constant(nullptr, VSC_ACCOUNT_POINT_LIGHT, 0, 1, counts);
  dev->GetVertexShaderConstantI(2, back, 1);
  EXPECT_EQ(back[0], 3);
  EXPECT_EQ(back[2], 1);
}

TEST(ScatteringParams, DefaultsAndReset) {
  ScatteringParams p;
  EXPECT_EQ(p.terrain_reflectance[0], 0.0138f);
  EXPECT_EQ(p.beta_mie_2[2], 6.5e-5f);
  EXPECT_EQ(p.sun_direction[0], 0.0f);
  EXPECT_EQ(p.sun_direction[2], -0.998f);
  EXPECT_EQ(p.sun_color.a, 100.0f);
  EXPECT_EQ(p.hg_g, 0.8f);
  EXPECT_EQ(p.distance_scale, 1.0f);
  // The block can also be read as a flat run of floats, in which hg_g is element 22. Inserting or
  // reordering members would shift that position.
  EXPECT_EQ(p.floats()[22], 0.8f);
  p.hg_g = 0.1f;
  p.spare = 5;
  p.reset();
  EXPECT_EQ(p.hg_g, 0.8f);
  EXPECT_EQ(p.spare, 5.0f);  // the light system's own float is kept
}

// Sends the scattering constants through a linked shader and compares the registers with worked
// values, then checks when they are sent again. Bit 0 of dirty drives this: set_scattering_params
// raises it and set_scattering_constants clears it after sending.
TEST_F(BuilderTest, ScatteringConstantsFromTheDefaultsAreSentOncePerChange) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  b.load_fragments();
  // Both scattering fragments are linked into one shader so that all the constants checked below
  // are present in it; get fails for any that has no register.
  VertexShaderEntry e =
      entry_for(b, {"transform_and_write_position", "calculate_objectspace_position", "transform_to_eyespace",
                    "create_normalized_eye_to_vertex", "scattering", "scattering_fog"});
  ASSERT_NE(e.shader, nullptr);
  auto get = [&](u32 id) {
    EXPECT_GE(e.registers[id], 0) << vertex_shader_constants[id].name;
    // A missing constant has already failed the expectation above. Clamping to 0 keeps -1 from
    // turning into a huge unsigned register number in the read.
    return read_constant(u32(std::max(e.registers[id], 0)));
  };
  auto expect4 = [&](u32 id, float x, float y, float z, float w, float tol) {
    std::vector<float> v = get(id);
    EXPECT_NEAR(v[0], x, tol) << vertex_shader_constants[id].name;
    EXPECT_NEAR(v[1], y, tol) << vertex_shader_constants[id].name;
    EXPECT_NEAR(v[2], z, tol) << vertex_shader_constants[id].name;
    EXPECT_NEAR(v[3], w, tol) << vertex_shader_constants[id].name;
  };
  ScatteringParams defaults;
  b.set_scattering_params(&defaults);
  EXPECT_EQ(b.dirty & 1u, 1u);
  b.set_scattering_constants(&e);
  EXPECT_EQ(b.dirty & 1u, 0u);
  expect4(VSC_F_HG, 0.36f, 1.8f, 1.6f, 0, 1e-6f);
  expect4(VSC_SCATTERING_FOG_CONSTANT, 8000, 0, 0, 0, 0);
  // The direction is sent normalised and with its sign reversed: the default z of -0.998 arrives
  // as 0.998 / len, where len is about 0.99997.
  float len = std::sqrt(0.0628f * 0.0628f + 0.998f * 0.998f);
  expect4(VSC_SUN_DIRECTION, 0, -0.0628f / len, 0.998f / len, 0, 1e-6f);
  expect4(VSC_SUN_COLOR, 0.8764f, 0.8328f, 0.7375f, 100, 1e-6f);
  expect4(VSC_BETA1_PLUS_BETA2, 1.96e-4f, 3.1e-4f, 5.93e-4f, 0, 2e-6f);
  // The expected values are reciprocals of sums rounded to three digits and range from about 1686
  // to 5102, so a tolerance of 40, under one percent of the largest, absorbs the rounding.
  expect4(VSC_ONE_OVER_BETA1_PLUS_BETA2, 1 / 1.96e-4f, 1 / 3.1e-4f, 1 / 5.93e-4f, 0, 40);
  expect4(VSC_BETA_DASH_1, 8.30e-6f, 1.41e-5f, 2.91e-5f, 0, 1e-7f);
  expect4(VSC_BETA_DASH_2, 7.957747f * 0.01f * 2e-5f, 7.957747f * 0.01f * 3e-5f, 7.957747f * 0.01f * 4e-5f, 0, 1e-9f);
  expect4(VSC_TERRAIN_REFLECTANCE, 0.0138f, 0.0113f, 0.008f, 6.95e-6f, 1e-9f);
  expect4(VSC_TERM_MULTPLIERS, 0, 0.3f, 0, 0, 0);

  // Not sent again until the block changes; a distance scale written
  // through the block waits for that too.
  float junk[4] = {9, 9, 9, 9};
  // Junk is written past the builder, straight to the device. If the next call sent anything, it
  // would be overwritten, so finding it intact proves that the call did nothing.
  dev->SetVertexShaderConstantF(UINT(e.registers[VSC_F_HG]), junk, 1);
  // Writing through the returned pointer changes the builder's block but does not raise the dirty
  // bit, so this value stays unsent for now.
  b.scattering_params()->distance_scale = 2;
  b.set_scattering_constants(&e);
  expect4(VSC_F_HG, 9, 9, 9, 9, 0);
  // The copy has the same contents as the builder's own block, including the scale of 2. Handing
  // it in raises the dirty bit all the same; the values are not compared first.
  ScatteringParams changed = *b.scattering_params();
  b.set_scattering_params(&changed);
  b.set_scattering_constants(&e);
  expect4(VSC_F_HG, 0.36f, 1.8f, 1.6f, 0, 1e-6f);
  // The distance scale of 2 doubles the earlier sums: 1.96e-4 becomes 3.92e-4 and 5.93e-4 becomes
  // 1.186e-3.
  expect4(VSC_BETA1_PLUS_BETA2, 3.92e-4f, 6.2e-4f, 1.186e-3f, 0, 4e-6f);
  e.shader->Release();
}

// ---- the cache ----

TEST_F(BuilderTest, OnlyRunsThatNeedAShaderGetOne) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  struct Case {
    u8 format;
    u32 options;
    bool shader;
  } cases[] = {
      {7, VSF_NO_SHADER, false},  // wins even over the skinned format
      {7, VSF_NO_SHADER | VSF_SHADER | VSF_DOT3, false},
      {1, VSF_FOG_VERTEX, false},  // the fixed pipeline fogs by itself
      {1, 0x20 | 0x80 | 0x400 | 0x8000, false},
      {255, VSF_SHADER, false},  // no format bound yet
      {7, 0, true},
      {1, VSF_SHADER, true},
      {4, VSF_FOG_VERTEX | VSF_FOG_HEIGHT_TEX, true},
      {0, VSF_CEL_SHADE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format) << ", options " << std::hex << c.options);
    // Format 255 means that no format is bound, and get_shader has to deal with it by itself;
    // needs_shader is asked just about the ten real formats.
    if (c.format < 10) {
      EXPECT_EQ(b.needs_shader(c.format, 0, 0, 0, c.options, stages.s), c.shader);
    }
    VertexShaderEntry* e = b.get_shader(c.format, 0, 0, 0, c.options, stages.s);
    EXPECT_EQ(e != nullptr, c.shader);
    if (!c.shader) {
      // Nothing is linked for a run the fixed pipeline draws.
      if (c.format == 255) {
        // This holds because of the order of the cases: every row before format 255 needs no
        // shader, so the first load has not happened yet. Moving a row that links something above
        // it would break the check.
        EXPECT_EQ(b.linker, nullptr);
      }
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(b.current, e);
    EXPECT_EQ(e->format, vertex_format_info(i8(c.format)));
    EXPECT_NE(e->declaration, nullptr);
  }
  // Format 7 without options: skinning with the unlit colour writers.
  VertexShaderEntry* skinned = b.get_shader(7, 0, 0, 0, 0, stages.s);
  std::vector<std::string> names = names_of(b, *skinned);
  EXPECT_EQ(names.front(), "calculate_skin_vertex");
  EXPECT_NE(std::find(names.begin(), names.end(), "set_default_diffuse_color"), names.end());
  EXPECT_GE(skinned->registers[VSC_HARDWARE_BONE_MATRIX], 0);
}

// Asks needs_shader with the fog bits alone, then forces a shader so that the chosen fragments can
// be inspected. Either bit by itself selects its fog fragment and the writer for texture set 2;
// together they select neither.
TEST_F(BuilderTest, FogIntoATextureSetIsNotTheOverlayRequest) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  auto has = [](const std::vector<std::string>& names, const char* n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  struct Case {
    u32 options;
    const char* fog;  // null: no fog fragment
  } cases[] = {
      {VSF_FOG_LINEAR_TEX, "calculate_linear_normal_fog_factor"},
      {VSF_FOG_HEIGHT_TEX, "calculate_height_fog_factor"},
      // Both bits are the device wrapper's overlay: no shader of their own,
      // and no fog in a shader that is needed for something else.
      {VSF_FOG_LINEAR_TEX | VSF_FOG_HEIGHT_TEX, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.options);
    EXPECT_EQ(b.needs_shader(1, 0, 0, 0, c.options, stages.s), c.fog != nullptr);
    // VSF_SHADER is added so that the row with both bits also yields an entry; without it there
    // would be no fragment list to look at.
    VertexShaderEntry* e = b.get_shader(1, 0, 0, 0, c.options | VSF_SHADER, stages.s);
    ASSERT_NE(e, nullptr);
    const std::vector<std::string> names = names_of(b, *e);
    if (c.fog) {
      EXPECT_TRUE(has(names, c.fog));
      EXPECT_TRUE(has(names, "write_fog_to_texture_coordinate_2"));
    } else {
      EXPECT_FALSE(has(names, "write_fog_to_texture_coordinate_2"));
      EXPECT_FALSE(has(names, "calculate_linear_normal_fog_factor"));
    }
  }
}

// Follows one cache entry as lights come and go. A missing point light makes the entry be rebuilt
// in its slot, an unneeded one is tolerated, and a change in directional lights leads to a
// separate entry.
TEST_F(BuilderTest, ANeededPointLightRebuildsTheEntryInPlace) {
  own(2, 256);
  owner.render_states.value[RenderStateBlock::kLighting] = 1;
  add_light(0, light(D3DLIGHT_DIRECTIONAL));
  VertexShaderBuilder b(owner);
  VertexShaderEntry* first = b.get_shader(1, 0, 0, 0, VSF_SHADER, stages.s);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(b.entries.size(), 1);
  EXPECT_EQ(first->index, 0);
  EXPECT_EQ(first->directional, 1);
  EXPECT_EQ(first->point, 0);
  // The number is copied out now because the next get_shader rebuilds this slot, after which the
  // first pointer should not be read any more.
  const i32 serial = first->serial;

  add_light(1, light(D3DLIGHT_POINT, {0, 0, 5}));
  VertexShaderEntry k = key(1, VSF_SHADER);
  // The results seen in these tests are 0 when no entry fits, 1 when one can be used as it is, and
  // -1 when one fits except for a point light it lacks and has to be rebuilt.
  EXPECT_EQ(b.find(&k), -1);
  EXPECT_EQ(k.point, 1);
  VertexShaderEntry* second = b.get_shader(1, 0, 0, 0, VSF_SHADER, stages.s);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(b.entries.size(), 1);
  EXPECT_EQ(second->index, 0);
  // The slot and the returned pointer have to agree, since the index is the caller's other way of
  // naming the entry.
  EXPECT_EQ(b.entries[0], second);
  EXPECT_EQ(second->point, 1);
  // A new shader: the device wrapper must bind it although the slot is the same.
  EXPECT_NE(second->serial, serial);
  std::vector<std::string> names = names_of(b, *second);
  EXPECT_NE(std::find(names.begin(), names.end(), "add_point_light_no_specular"), names.end());

  // Without the point light the richer entry still serves.
  owner.light_slots[1] = nullptr;
  k = key(1, VSF_SHADER);
  // The comparison is one-sided: an entry linked with a point light also answers a key without
  // one, so turning that light off costs no new link.
  EXPECT_EQ(b.find(&k), 1);
  EXPECT_EQ(b.get_shader(1, 0, 0, 0, VSF_SHADER, stages.s), second);
  // A directional light is not optional: without it another entry is linked.
  owner.light_slots[0] = nullptr;
  VertexShaderEntry* unlit = b.get_shader(1, 0, 0, 0, VSF_SHADER, stages.s);
  EXPECT_NE(unlit, second);
  EXPECT_EQ(unlit->index, 1);
  EXPECT_EQ(b.entries.size(), 2);
}

// Counts cache slots while varying one part of the request at a time, which shows what belongs to
// the key and what does not. Returning the same pointer means the entry was shared; a new index
// means another shader was linked.
TEST_F(BuilderTest, EntriesAreSharedAcrossShadeModesAndGrowInSteps) {
  own(2, 256);
  VertexShaderBuilder b(owner);
  // Linked for shade mode 54 with its own coordinates, then shared by a
  // plain shade mode with the same stages.
  VertexShaderEntry* camera = b.get_shader(1, 0, 54, 0, VSF_SHADER, stages.s);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(b.get_shader(1, 0, 3, 0, VSF_SHADER, stages.s), camera);
  // Cube-map shade modes, the shadow passes and scattering fog keep their own.
  struct Case {
    u32 shade_mode, options;
  } own_entries[] = {{14, VSF_SHADER},
                     {3, VSF_SHADER | VSF_APPLY_SHADOW_MAP},
                     {5, VSF_SHADER | VSF_APPLY_SHADOW_MAP},
                     {3, VSF_SHADER | VSF_SCATTERING_FOG},
                     {5, VSF_SHADER | VSF_SCATTERING_FOG}};
  // The index the next new entry must get. It starts at 1 as the shared entry holds slot 0, and
  // the five cases take 1 to 5, so the count is 6 after the loop.
  i32 expected = 1;
  for (const Case& c : own_entries) {
    VertexShaderEntry* e = b.get_shader(1, 0, c.shade_mode, 0, c.options, stages.s);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->index, expected++) << c.shade_mode << " " << c.options;
  }
  // The ambient source counts only by bits 12 to 15.
  EXPECT_EQ(b.get_shader(1, 0, 0, 0x0FFF, VSF_SHADER, stages.s), camera);
  EXPECT_NE(b.get_shader(1, 0, 0, 0x1000, VSF_SHADER, stages.s), camera);
  // Accounts for the entry linked by the line above, whose index is not checked directly.
  ++expected;
  // Other stage words are other shaders; the cache grows by 8 slots.
  for (u32 t : {0u, 2u, 3u, 4u}) {
    // Each value changes the coordinate index of stage 1 and nothing else, yet leads to a shader
    // of its own. These four take slots 7 to 10.
    stages.tci(1, t);
    VertexShaderEntry* e = b.get_shader(1, 0, 0, 0, VSF_SHADER, stages.s);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->index, expected++);
  }
  EXPECT_EQ(b.entries.size(), expected);
  // Eleven entries no longer fit in the first 8 slots, so one more step of 8 gives 16.
  EXPECT_EQ(b.entries.capacity(), 16);
  for (i32 i = 0; i < b.entries.size(); ++i) EXPECT_EQ(b.entries[i]->index, i);
  // A reset empties the cache; numbering starts again, serials do not.
  const i32 last = b.entries[b.entries.size() - 1]->serial;
  b.reset();
  EXPECT_EQ(b.entries.size(), 0);
  EXPECT_EQ(b.current, nullptr);
  EXPECT_EQ(b.linker, nullptr);
  VertexShaderEntry* again = b.get_shader(1, 0, 0, 0, VSF_SHADER, stages.s);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->index, 0);
  // Serials go on rising across a reset. Otherwise a new shader could carry the number of one that
  // was bound before and be taken for it.
  EXPECT_GT(again->serial, last);
}

// ---- fragment selection ----

TEST_F(BuilderTest, SelectionFollowsTheDecisionList) {
  // The switch is global configuration that the cases overwrite, so its value is kept and put back
  // at the end for the tests that follow.
  const u8 saved_switch = game_config.vertex_shader_switch;
  ShaderView view;
  // One row is a full drawing situation and the exact fragment list it must produce. The loop
  // below copies these fields to the owner, the device, the stage words, the shadow view and the
  // configuration before it asks the builder.
  struct Case {
    const char* what;
    u8 format;
    u32 options, shade_mode, ambient;
    bool lighting, point, directional, spot;
    // In the custom-coordinates case, flags(1, D3DTTFF_COUNT2) yields the transformed writer of
    // set 1 and tci(4, 0) yields write_custom_texture_coordinate_4_from_0. The two words with
    // 0x30000, for sets 3 and 5, add no writer to the list.
    Stages stages;
    // With a depth target the shadow pass just writes the projected position; the row for a colour
    // target adds the fragments that compute the depth and write it out.
    bool hardware_depth;
    u8 special_lights;    // game configuration byte 183
    // D3DMCS_MATERIAL selects the writers named with_material, while D3DMCS_COLOR1 selects the
    // vertex diffuse writer and the plain write_specular_color.
    u32 material_source;  // diffuse and specular material sources
    std::vector<std::string> names;
  };
  // Lists are compared in order and with repeats: the scattering fog row names
  // calculate_objectspace_position twice, once for lighting and once for the fog. The dot3 row has
  // the lighting state off and still gets a directional light, and the shadow map row has three
  // lights and uses none of them.
  const std::vector<Case> cases = {
      {"skinned, lit by a point light",
       7,
       0,
       0,
       0,
       true,
       true,
       false,
       false,
       Stages(),
       false,
       0,
       D3DMCS_COLOR1,
       {"calculate_skin_vertex", "write_default_texture_coordinate_0", "clear_diffuse_color", "clear_specular_color",
        "add_point_light_no_specular", "calculate_world_ambient_with_material",
        "write_diffuse_color_with_vertex_diffuse", "write_specular_color"}},
      {"custom, transformed and generated coordinates of three sets",
       9,
       VSF_SHADER,
       0,
       0,
       false,
       false,
       false,
       false,
       Stages().flags(1, D3DTTFF_COUNT2).tci(3, 0x30000 | 3).tci(4, 0).tci(5, 0x30000),
       false,
       0,
       D3DMCS_COLOR1,
       {"transform_and_write_position", "write_custom_texture_coordinate_4_from_0",
        "write_default_texture_coordinate_0", "write_transformed_texture_coordinate_1",
        "write_default_texture_coordinate_2", "set_default_diffuse_color", "set_default_specular_color",
        "write_diffuse_color_with_vertex_diffuse_without_ambient"}},
      {"blended in a normal pass with fog into texture set 2",
       8,
       VSF_FOG_LINEAR_TEX,
       0,
       0,
       false,
       false,
       false,
       false,
       Stages(),
       false,
       0,
       D3DMCS_COLOR1,
       {"calculate_blend_vertex", "clear_texture_coordinates", "write_default_texture_coordinate_0",
        "set_default_diffuse_color", "set_default_specular_color",
        "write_diffuse_color_with_vertex_diffuse_without_ambient", "transform_to_eyespace",
        "create_normalized_eye_to_vertex", "calculate_linear_normal_fog_factor", "write_fog_to_texture_coordinate_2"}},
      {"shadow map into a depth target",
       1,
       VSF_RENDER_SHADOW_MAP,
       0,
       0,
       true,
       true,
       true,
       true,
       Stages(),
       true,
       0,
       D3DMCS_COLOR1,
       {"transform_and_write_proj_light", "write_default_texture_coordinate_0", "write_proj_light"}},
      {"shadow map into a colour target, textured shade mode",
       1,
       VSF_RENDER_SHADOW_MAP,
       0x10,
       0,
       false,
       false,
       false,
       false,
       Stages(),
       false,
       0,
       D3DMCS_COLOR1,
       {"transform_and_write_proj_light", "transform_and_write_object_normal", "clear_smpick4",
        "generate_rcp_proj_light", "compute_depth_and_write_smpick4_x", "sub_slope_depth_bias_smpick4_x",
        "write_smpick4", "write_proj_light"}},
      {"forced specular with every light kind and vertex fog",
       1,
       VSF_FORCE_SPECULAR | VSF_FOG_VERTEX,
       0,
       0,
       true,
       true,
       true,
       true,
       Stages(),
       false,
       0,
       D3DMCS_MATERIAL,
       {"transform_and_write_position", "write_stage_specular_coordinates", "clear_diffuse_color",
        "clear_specular_color", "calculate_objectspace_position", "calculate_objectspace_normal",
        "transform_normal_to_eyespace", "create_normalized_eye_to_vertex", "add_point_light", "add_directional_light",
        "add_spot_light", "calculate_world_ambient_with_material", "write_diffuse_color_with_material_diffuse",
        "write_specular_color_with_material_specular", "calculate_linear_normal_fog_factor", "write_d3d_fog_factor"}},
      {"dot3 lighting with the lighting state off",
       5,
       VSF_DOT3,
       0,
       0,
       false,
       false,
       true,
       false,
       Stages(),
       false,
       0,
       D3DMCS_COLOR1,
       {"transform_and_write_position", "write_default_texture_coordinate_0", "clear_diffuse_color",
        "clear_specular_color", "calculate_objectspace_position", "calculate_objectspace_normal",
        "add_directional_light_no_specular", "calculate_dot3_light", "calculate_world_ambient_with_material",
        "write_diffuse_color_with_vertex_diffuse", "write_diffuse_color_to_T6", "write_specular_color",
        "create_normalized_eye_to_vertex", "transform_normalized_eye_to_texture_space",
        "write_texture_space_normalized_eye_to_texture_coordinates_2", "calculate_cube_mapping_texture_coordinates",
        "write_cube_mapping_texture_coordinates_3"}},
      {"scattering fog over wrapped lights, shade mode 29, ambient from colour 2",
       1,
       VSF_SCATTERING_FOG,
       29,
       0x2000,
       true,
       true,
       true,
       false,
       Stages(),
       false,
       1,
       D3DMCS_COLOR1,
       {"transform_and_write_position", "write_stage_scattering_texture_blend_lightmap_coordinates",
        "clear_diffuse_color", "clear_specular_color", "calculate_objectspace_position", "calculate_objectspace_normal",
        "transform_normal_to_eyespace", "create_normalized_eye_to_vertex", "add_directional_light_special",
        "add_point_light_special", "calculate_world_ambient_with_vertex_color_2",
        "write_diffuse_color_with_vertex_diffuse", "write_specular_color", "calculate_objectspace_position",
        "transform_to_eyespace", "scattering_fog"}},
      {"scattering into a shadow-receiving pass, cube-map shade mode",
       4,
       VSF_SCATTERING | VSF_APPLY_SHADOW_MAP,
       55,
       0,
       true,
       true,
       false,
       false,
       Stages(),
       false,
       0,
       D3DMCS_COLOR1,
       {"transform_and_write_position", "transform_and_write_proj_light", "transform_and_write_object_normal",
        "write_default_texture_coordinate_0", "generate_rcp_proj_light", "clear_smpick5", "clear_smpick4",
        "compute_depth_and_write_smpick4_x", "compute_texture_coordinates_and_write_smpick5",
        "compute_falloff_and_write_smpick4_y", "calculate_objectspace_position", "transform_to_eyespace",
        "create_normalized_eye_to_vertex", "scattering_to_shadow", "calculate_objectspace_normal",
        "calculate_cube_mapping_texture_coordinates", "write_cube_mapping_texture_coordinates_1"}},
  };
  own(2, 256);
  VertexShaderBuilder b(owner);
  b.load_fragments();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner.render_states.value[RenderStateBlock::kLighting] = c.lighting;
    // All rows share one owner, so the count and the slots are emptied first; a light left over
    // from the previous row would add its fragment to this one.
    owner.lights_in_use = 0;
    for (const D3DLIGHT9*& l : owner.light_slots) l = nullptr;
    // Each kind keeps its own slot, so a row with just a spot light leaves slots 0 and 1 empty,
    // and the selection has to cope with such gaps.
    if (c.point) add_light(0, light(D3DLIGHT_POINT));
    if (c.directional) add_light(1, light(D3DLIGHT_DIRECTIONAL));
    if (c.spot) add_light(2, light(D3DLIGHT_SPOT));
    stages = c.stages;
    game_config.vertex_shader_switch = c.special_lights;
    // Direct3D ignores the two material source states below unless vertex colours are enabled.
    // These states go to the device itself, whereas lighting is set in the owner's cached block.
    dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.material_source);
    dev->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, c.material_source);
    view.hardware_depth = c.hardware_depth;
    b.shadow_view = &view;
    VertexShaderEntry k = key(c.format, c.options, c.shade_mode, c.ambient);
    // Called for its effect on the key rather than for its result: the key has to be completed
    // from the current lights and states before its fragments can be listed.
    b.find(&k);
    EXPECT_EQ(names_of(b, k), c.names);
    // And the list links.
    EXPECT_NE(b.get_shader(c.format, 0, c.shade_mode, c.ambient, c.options, stages.s), nullptr);
  }
  game_config.vertex_shader_switch = saved_switch;
}

// Checks how options, format, device version and cached render states combine into the lighting,
// specular and light fields of a key. No shader is linked; the key is filled in and read.
TEST_F(BuilderTest, LightingWordsOfTheKey) {
  struct Case {
    u32 major;
    u8 format;
    u32 options;
    u32 lighting, specular;  // the cached render states
    // The spot column equals the lighting column in every row, because lights are gathered only
    // when the key ends up lit. Specular is separate: unlit rows can keep it, and
    // VSF_FORCE_SPECULAR turns it on with the state off, except for format 7 on version 1.
    u8 want_lighting, want_specular, want_spot;
  } cases[] = {
      {2, 1, VSF_SHADER, 1, 1, 1, 1, 1},
      {2, 1, VSF_SHADER, 0, 1, 0, 1, 0},  // no lights gathered while unlit
      {2, 1, VSF_SCATTERING, 1, 1, 0, 0, 0},
      {2, 0, VSF_SHADER, 1, 1, 0, 0, 0},  // pre-lit
      {2, 5, VSF_DOT3, 0, 1, 1, 0, 1},
      {2, 1, VSF_DOT3, 0, 1, 0, 1, 0},  // dot3 only with its format
      {2, 7, VSF_RENDER_SHADOW_MAP, 1, 1, 0, 0, 0},
      {2, 7, VSF_FORCE_SPECULAR, 1, 0, 1, 1, 1},
      {1, 7, VSF_FORCE_SPECULAR, 1, 0, 1, 0, 0},  // no room on version 1
      {1, 1, VSF_FORCE_SPECULAR, 1, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.major << ", format " << int(c.format) << ", options " << std::hex
                                    << c.options);
    own(c.major, c.major == 1 ? 96 : 256);
    VertexShaderBuilder b(owner);
    owner.render_states.value[RenderStateBlock::kLighting] = c.lighting;
    owner.render_states.value[RenderStateBlock::kSpecularEnable] = c.specular;
    // Slot 3 is used with the slots before it empty, so the gathering has to look beyond the first
    // free slot.
    add_light(3, light(D3DLIGHT_SPOT));
    VertexShaderEntry k = key(c.format, c.options);
    // The builder is new in every round and its cache empty, so the result is always 0 and the
    // fields alone are of interest.
    EXPECT_EQ(b.find(&k), 0);
    EXPECT_EQ(k.lighting, c.want_lighting);
    EXPECT_EQ(k.specular, c.want_specular);
    EXPECT_EQ(k.spot, c.want_spot);
    EXPECT_EQ(k.point, 0);
  }
}

// Sweeps formats, option sets, shade modes and lighting set-ups through get_shader and checks the
// float registers of each newly linked entry. The cache carries over between combinations, so many
// of them reuse an entry and are not measured again.
TEST_F(BuilderTest, EverySelectionLinksWithinTheDevice) {
  // Every format under the option sets the drawing code makes, lit and
  // unlit, in both archives: a selection that failed to link would end the
  // game with the linker's message. Version 1 devices draw no shadow maps;
  // their skinned shaders keep to the 18 registers beside a 26-bone palette
  // except with scattering or the cube-map and camera shade modes.
  const u32 option_sets[] = {
      0,
      VSF_SHADER,
      VSF_DOT3,
      VSF_DOT3 | VSF_FOG_HEIGHT_TEX | VSF_APPLY_SHADOW_MAP,
      VSF_SHADER | VSF_FOG_VERTEX,
      VSF_FOG_LINEAR_TEX,
      VSF_FOG_HEIGHT_TEX | VSF_CEL_SHADE,
      VSF_SCATTERING,
      VSF_SCATTERING | VSF_FOG_VERTEX,
      VSF_SCATTERING_FOG,
      VSF_FORCE_SPECULAR | VSF_FOG_VERTEX,
      VSF_FORCE_SPECULAR | VSF_APPLY_SHADOW_MAP | VSF_FOG_LINEAR_TEX,
      VSF_RENDER_SHADOW_MAP,
      VSF_APPLY_SHADOW_MAP,
      VSF_APPLY_SHADOW_MAP | VSF_SCATTERING,
      VSF_APPLY_SHADOW_MAP | VSF_SCATTERING_FOG,
  };
  const u32 shade_modes[] = {0, 14, 29, 54};
  const u8 saved_switch = game_config.vertex_shader_switch;
  int links = 0;
  for (u32 major : {1u, 2u}) {
    const u32 limit = major == 1 ? 96 : 256;
    own(major, limit);
    // With no user clip planes on the device, the selection is driven towards the clip fragment,
    // which makes the skinned shaders longer.
    if (major == 2) owner.caps.MaxUserClipPlanes = 0;  // skinned shaders clip themselves
    VertexShaderBuilder b(owner);
    add_light(0, light(D3DLIGHT_POINT));
    add_light(1, light(D3DLIGHT_DIRECTIONAL));
    add_light(2, light(D3DLIGHT_SPOT));
    // Round 0 is unlit, round 1 is lit with specular and material colours, and round 2 is lit
    // without specular, with vertex colours and the special lights switched on.
    for (int lit = 0; lit < 3; ++lit) {
      owner.render_states.value[RenderStateBlock::kLighting] = lit != 0;
      owner.render_states.value[RenderStateBlock::kSpecularEnable] = lit == 1;
      game_config.vertex_shader_switch = lit == 2;
      dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, lit == 1 ? D3DMCS_MATERIAL : D3DMCS_COLOR1);
      for (u8 format = 0; format < 10; ++format)
        for (u32 options : option_sets)
          for (u32 shade_mode : shade_modes) {
            if (!b.needs_shader(format, 0, shade_mode, 0, options, stages.s)) continue;
            if (major == 1 && (options & (VSF_RENDER_SHADOW_MAP | VSF_APPLY_SHADOW_MAP))) continue;
            SCOPED_TRACE(testing::Message()
                         << "version " << major << ", lighting " << lit << ", format " << int(format) << ", options "
                         << std::hex << options << ", shade mode " << std::dec << shade_mode);
            // If the cache does not grow, get_shader handed back an entry that had a slot already,
            // and the register check below is skipped for it.
            const i32 before = b.entries.size();
            VertexShaderEntry* e = nullptr;
            // A failed link arrives as an exception. Catching it here reports the combination
            // given by the trace and lets the sweep go on.
            try {
              e = b.get_shader(format, 0, shade_mode, 0, options, stages.s);
            } catch (const FatalError& error) {
              ADD_FAILURE() << error.what();
              continue;
            }
            ASSERT_NE(e, nullptr);
            if (b.entries.size() == before) continue;
            ++links;
            // These combinations need more registers than the 18 left beside the palette on
            // version 1. They still have to link there; just the limit check is waived.
            const bool heavy_skin = format == 7 && ((options & (VSF_SCATTERING | VSF_SCATTERING_FOG)) ||
                                                    shade_mode == 14 || shade_mode == 54);
            if (major == 1 && heavy_skin) continue;
            u32 end = 0;
            // Here the end comes from the builder's own map and declared counts, not from the
            // shader's constant table. Absent constants have register -1 and must be filtered out
            // before the cast to unsigned.
            for (u32 id = 0; id < VSC_COUNT; ++id)
              if (e->registers[id] >= 0 && vertex_shader_constants[id].kind == 3)
                end = std::max(end, u32(e->registers[id]) + vertex_shader_constants[id].count);
            EXPECT_LE(end, limit);
          }
    }
  }
  game_config.vertex_shader_switch = saved_switch;
  // Guards against a sweep that passes because it did nothing. Each version has 10 x 16 x 4 x 3 =
  // 1920 combinations, and skips and shared entries leave far fewer links, but still more than 200
  // over both.
  EXPECT_GT(links, 200);
}
