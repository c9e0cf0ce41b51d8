#pragma once
// Vertex shader builder tests: the demo fragment archives in the working
// folder, and a builder whose device wrapper is a bare Sys3D over the
// headless device, with the vertex shader version and constant count a
// test asks for.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/vertex_shader_builder.h"
#include "lib/fragment_archive.h"
#include "platform/gfx_fixture.h"
#include "support/test_support.h"

namespace vstest {

inline std::filesystem::path fragment_sources() {
  return std::filesystem::path(kvtest::source_dir()) / "content" / "SHADER" / "vs.frag";
}

// The demo archives, as `make data` builds them, in the working folder.
inline void write_demo_archives() {
  kvtest::write_file("SHADER/vs11.res", kvtools::pack_fragment_archive(fragment_sources(), 11));
  kvtest::write_file("SHADER/vs20.res", kvtools::pack_fragment_archive(fragment_sources(), 20));
}

// The eight stage blocks of a device wrapper whose stages read their own
// texture set untransformed.
struct Stages {
  StageStateBlock s[8];
  Stages() {
    for (u32 i = 0; i < 8; ++i) {
      s[i].value[StageStateBlock::kTexCoordIndex] = i;
      s[i].value[StageStateBlock::kTransformFlags] = 0;
    }
  }
  Stages& tci(u32 stage, u32 v) {
    s[stage].value[StageStateBlock::kTexCoordIndex] = v;
    return *this;
  }
  Stages& flags(u32 stage, u32 v) {
    s[stage].value[StageStateBlock::kTransformFlags] = v;
    return *this;
  }
};

class BuilderTest : public gfxtest::SharedGfxTest {
 protected:
  void SetUp() override {
    SharedGfxTest::SetUp();
    write_demo_archives();
    VertexShaderBuilder::dot3_message_shown = false;
  }
  void TearDown() override {
    owner.deinit();  // gives back its device reference
    SharedGfxTest::TearDown();
  }

  // The owner as a device of this vertex shader version and constant count
  // (pixel shaders 2.0, six user clip planes), lighting off, no lights.
  void own(u32 major, u32 constants) {
    if (!owner.device) {
      dev->AddRef();
      owner.device = dev;
    }
    owner.caps = D3DCAPS9{};
    owner.caps.VertexShaderVersion = D3DVS_VERSION(major, major == 1 ? 1 : 0);
    owner.caps.MaxVertexShaderConst = constants;
    owner.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    owner.caps.MaxUserClipPlanes = 6;
    owner.caps.MaxVertexBlendMatrices = 2;
    owner.render_states.value[RenderStateBlock::kLighting] = 0;
    owner.render_states.value[RenderStateBlock::kSpecularEnable] = 0;
    owner.lights_in_use = 0;
    for (const D3DLIGHT9*& l : owner.light_slots) l = nullptr;
  }

  // Puts a light into slot i of the owner and onto the device.
  void add_light(u32 i, const D3DLIGHT9& l) {
    static D3DLIGHT9 records[8];
    records[i] = l;
    ASSERT_EQ(dev->SetLight(i, &l), D3D_OK);
    owner.light_slots[i] = &records[i];
    if (owner.lights_in_use <= i) owner.lights_in_use = i + 1;
  }
  static D3DLIGHT9 light(D3DLIGHTTYPE type, D3DVECTOR position = {}, D3DVECTOR direction = {0, 0, 1}) {
    D3DLIGHT9 l{};
    l.Type = type;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = position;
    l.Direction = direction;
    l.Range = 1000;
    l.Attenuation0 = 1;
    return l;
  }

  // A lookup key as get_shader makes it from the current stage blocks.
  VertexShaderEntry key(u8 format, u32 options, u32 shade_mode = 0, u32 ambient_source = 0) {
    VertexShaderEntry k;
    k.format = vertex_format_info(i8(format));
    k.options = options;
    k.fog_stage = owner.get_caps_word();
    k.shade_mode = shade_mode;
    k.ambient_source = ambient_source;
    for (int i = 0; i < 8; ++i) {
      k.texcoord_index[i] = stages.s[i].value[StageStateBlock::kTexCoordIndex];
      k.transform_flags[i] = stages.s[i].value[StageStateBlock::kTransformFlags];
    }
    return k;
  }

  // The fragment names of an entry's selection.
  std::vector<std::string> names_of(VertexShaderBuilder& b, const VertexShaderEntry& e) {
    D3DXHANDLE h[VertexShaderBuilder::kMaxFragments];
    int n = b.select_fragments(h, &e);
    EXPECT_EQ(h[n], nullptr);
    return std::vector<std::string>(h, h + n);  // a handle is its fragment's name
  }

  // Links `names` with the builder's linker; null with a failure on error.
  IDirect3DVertexShader9* link(VertexShaderBuilder& b, const std::vector<std::string>& names) {
    std::vector<D3DXHANDLE> h;
    for (const std::string& n : names) {
      h.push_back(b.linker->GetFragmentHandleByName(n.c_str()));
      EXPECT_NE(h.back(), nullptr) << n;
      if (!h.back()) return nullptr;
    }
    IDirect3DVertexShader9* vs = nullptr;
    ID3DXBuffer* errors = nullptr;
    const char* profile = owner.caps.VertexShaderVersion >= D3DVS_VERSION(2, 0) ? "vs_2_0" : "vs_1_1";
    b.linker->LinkVertexShader(profile, 0, h.data(), UINT(h.size()), &vs, &errors);
    std::string e = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    EXPECT_NE(vs, nullptr) << e;
    return vs;
  }

  // A linked shader in a builder entry with its registers mapped.
  VertexShaderEntry entry_for(VertexShaderBuilder& b, const std::vector<std::string>& names) {
    VertexShaderEntry e;
    e.shader = link(b, names);
    b.map_constants(&e);
    return e;
  }

  std::vector<float> read_constant(u32 reg, u32 count = 1) {
    std::vector<float> v(count * 4);
    dev->GetVertexShaderConstantF(reg, v.data(), count);
    return v;
  }
  std::vector<int> read_int_constant(u32 reg) {
    std::vector<int> v(4);
    dev->GetVertexShaderConstantI(reg, v.data(), 1);
    return v;
  }

  Sys3D owner;
  Stages stages;
};

}  // namespace vstest
