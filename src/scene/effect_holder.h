#pragma once
// EffectHolder: keeps a compiled effect and the device it was made on. The
// sprite definitions construct one global holder and release it at exit;
// the game never loads an effect into it (the platform layer has no effect
// compiler, so a load fails).
#include "platform/gfx/d3dx9.h"
#include "platform/types.h"

class EffectHolder {
 public:
  EffectHolder() = default;
  ~EffectHolder() { release(); }
  EffectHolder(const EffectHolder&) = delete;
  EffectHolder& operator=(const EffectHolder&) = delete;

  void set_device(IDirect3DDevice9* d) { device = d; }
  // Nothing (D3D_OK) for an empty name or without a device; otherwise the
  // result of the compile.
  HRESULT load(const char* file_name);
  void release();

  ID3DXEffect* effect = nullptr;
  IDirect3DDevice9* device = nullptr;
};

// The one file name the program carries for it.
inline constexpr const char* kEffectHolderFile = "d:\\BasicHLSL.fx";

extern EffectHolder effect_holder;
