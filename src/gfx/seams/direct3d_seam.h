#pragma once
// Where the device wrapper (and the shell's window placement) gets the
// graphics object: the platform's own by default; tests install one that
// records what the device is asked.
#include "platform/gfx/d3d9.h"

class Direct3DSeam {
 public:
  virtual ~Direct3DSeam() = default;
  virtual IDirect3D9* create_direct3d(UINT sdk_version) = 0;
};

class PlatformDirect3D : public Direct3DSeam {
 public:
  IDirect3D9* create_direct3d(UINT sdk_version) override { return Direct3DCreate9(sdk_version); }
};

Direct3DSeam& direct3d_seam();
void install_direct3d_seam(Direct3DSeam& seam);
