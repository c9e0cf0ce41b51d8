// The slots of the seams the device wrapper owns.
#include "core/seam.h"
#include "gfx/seams/direct3d_seam.h"
#include "gfx/seams/gfx_scene_seam.h"
#include "gfx/seams/gfx_shell_seam.h"

KV_SEAM(Direct3DSeam, direct3d_seam, install_direct3d_seam, PlatformDirect3D, "platform")
KV_REQUIRED_SEAM(GfxSceneSeam, gfx_scene_seam, install_gfx_scene_seam)
KV_REQUIRED_SEAM(GfxShellSeam, gfx_shell_seam, install_gfx_shell_seam)
