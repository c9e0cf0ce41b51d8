#pragma once
// The seams between the device wrapper and the areas above it or built
// apart from it: the two shader owners (vertex shader builder, pixel shader
// set), the scene's high-dynamic-range chain and render targets, and the
// application shell with its clocks. Every entry is optional: a missing one
// leaves its step out, and a missing shader owner means "no shader", so the
// fixed-function path draws.
#include "platform/gfx/d3d9.h"

class Sys3D;
class VertexShaderBuilder;
class PixelShaderSet;
struct StageStateBlock;

// The vertex shader a request needs, as the builder answers it.
struct VertexShaderChoice {
  const void* record = nullptr;  // the builder's record, handed back for its constants
  i32 id = -1;                   // equal ids: the same shader
  IDirect3DVertexShader9* shader = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
};

// The pixel shader a request needs, as the set answers it.
struct PixelShaderChoice {
  const void* entry = nullptr;  // the set's entry, handed back for its constants
  i32 id = -1;                  // equal ids: the same shader
  IDirect3DPixelShader9* shader = nullptr;
};

struct Sys3DHooks {
  // Platform: makes the graphics object (Direct3DCreate9 when null; tests
  // put a recording one in place).
  IDirect3D9* (*create_direct3d)(UINT sdk_version);

  // The vertex shader builder (made when the device has vertex shaders).
  // These start as the builder's own (VertexShaderBuilder::install_hooks).
  VertexShaderBuilder* (*new_vertex_shader_builder)(Sys3D& s);
  void (*delete_vertex_shader_builder)(VertexShaderBuilder* b);
  void (*vertex_shaders_release_device)(VertexShaderBuilder* b);  // before a reset
  void (*vertex_shaders_forget_current)(VertexShaderBuilder* b);  // after creation and reset
  void (*vertex_shaders_take_settings)(VertexShaderBuilder* b);
  // The shader of a request; false when it is drawn with the fixed-function
  // pipeline. `stages` are the device wrapper's eight stage blocks.
  bool (*vertex_shaders_select)(VertexShaderBuilder* b, u8 vertex_format, u32 blend_mode, u32 stage_mode,
                                i32 draw_options, u32 flags, const StageStateBlock* stages, VertexShaderChoice& out);
  // The constants the chosen shader needs for the current draw.
  void (*vertex_shaders_set_constants)(VertexShaderBuilder* b, const void* record);

  // The pixel shader set (made when the device has pixel shaders).
  PixelShaderSet* (*new_pixel_shader_set)(Sys3D& s);
  void (*delete_pixel_shader_set)(PixelShaderSet* p);
  void (*pixel_shaders_release)(PixelShaderSet* p);  // before a reset
  void (*pixel_shaders_take_settings)(PixelShaderSet* p);
  bool (*pixel_shaders_select)(PixelShaderSet* p, u8 vertex_format, u32 blend_mode, u32 stage_mode, u32 flags,
                               PixelShaderChoice& out);
  // `tint`: material flag 0x80 is set.
  void (*pixel_shaders_set_constants)(PixelShaderSet* p, const void* entry, bool tint);

  // Scene: whether the high-dynamic-range pass can run with this graphics
  // object, these capabilities and this display format; preparing its chain;
  // rebuilding the view-dependent targets after a display-mode change.
  bool (*hdr_supported)(IDirect3D9* d3d, const D3DCAPS9& caps, D3DFORMAT display_format);
  void (*hdr_prepare_chain)();
  void (*rebuild_view_targets)();

  // Application shell: the fast-timer switch of the system object (copy
  // presentation without waiting for the display), the input poll that
  // keeps the devices fed during a long reset, and the system object's
  // clocks in milliseconds: the time stamp of the last frame, the game
  // clock and the length of the last frame.
  bool (*fast_timer)();
  void (*poll_input)();
  u32 (*last_ms)();
  u32 (*game_ms)();
  u32 (*elapsed_ms)();
};

extern Sys3DHooks sys3d_hooks;

// The system object's clocks; the multimedia timer stands in for both while
// no system object is installed.
u32 sys_last_ms();
u32 sys_game_ms();
// The last frame's length; 0 while no system object is installed.
u32 sys_elapsed_ms();
