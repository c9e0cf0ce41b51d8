#pragma once
// Named parameters of one pixel shader of the high-dynamic-range chain. A
// set names the shader's parameters once; binding it to the shader's code
// keeps the constant table and looks up the handle of each name, so that
// the pass values can be set by handle every frame. One member class per
// pass shader; each only names its parameters.
#include <initializer_list>

#include "platform/gfx/d3dx9.h"

struct ShaderParam {
  static constexpr int kNameSize = 33;  // 32 characters and the terminator

  char name[kNameSize];
  D3DXHANDLE handle;  // null until bound

  // At most 32 characters are kept.
  void set_name(const char* text);
};

class ShaderParamSet {
 public:
  ShaderParamSet() = default;
  virtual ~ShaderParamSet() { clear(); }
  ShaderParamSet(const ShaderParamSet&) = delete;
  ShaderParamSet& operator=(const ShaderParamSet&) = delete;

  // n records, their contents left to the caller.
  virtual void allocate(i32 n);
  // Frees the records and releases the constant table.
  virtual void clear();
  // Allocates and names the records, every handle null.
  virtual void init() = 0;
  // The record at 0 <= index < count, else null.
  virtual ShaderParam* get(i32 index);
  // The first record whose name equals the text exactly (case counts).
  virtual ShaderParam* find(const char* name);

  ID3DXConstantTable* table = nullptr;
  ShaderParam* params = nullptr;
  i32 count = 0;

 protected:
  void name_params(std::initializer_list<const char*> names);
};

// Pass 2: "SHADER\hdr-brightpass-0.pso".
class BrightPassParams final : public ShaderParamSet {
 public:
  void init() override { name_params({"fBrightPassThreshold", "tcDownSampleOffsets"}); }
};
// Pass 3: "SHADER\hdr-brightpass-1.pso".
class DownSample2Params final : public ShaderParamSet {
 public:
  void init() override { name_params({"tcDownSampleOffsets2"}); }
};
// Pass 4: "SHADER\hdr-brightpass-2.pso".
class HBloomParams final : public ShaderParamSet {
 public:
  void init() override { name_params({"HBloomWeights", "HBloomOffsets"}); }
};
// Pass 5: "SHADER\hdr-brightpass-3.pso".
class VBloomParams final : public ShaderParamSet {
 public:
  void init() override { name_params({"VBloomWeights", "VBloomOffsets"}); }
};
// Pass 7: "SHADER\hdr-luminance-1.pso".
class LumParams final : public ShaderParamSet {
 public:
  void init() override { name_params({"tcLumOffsets"}); }
};
// Pass 8: "SHADER\hdr-luminance-2.pso".
class DSParams final : public ShaderParamSet {
 public:
  void init() override { name_params({"tcDSOffsets"}); }
};
// Pass 9: "SHADER\hdr-luminance-3.pso".
class AdaptParams final : public ShaderParamSet {
 public:
  void init() override { name_params({"g_fElapsedTime"}); }
};
// Pass 10: "SHADER\hdr-tonemapping.pso".
class ToneMapParams final : public ShaderParamSet {
 public:
  void init() override { name_params({"fExposure", "fGaussianScalar", "bEnableBloom"}); }
};

// The parameter set of a pass of the chain, or null for a pass without a
// shader; the caller owns it.
ShaderParamSet* new_hdr_pass_params(i32 pass);
// The shader file of a pass ("SHADER\hdr-....pso"), or null.
const char* hdr_pass_file(i32 pass);
