#pragma once
// The fixed-function pipeline as generated GLSL. The device packs the state
// that changes the program's text into these keys; each distinct key is
// turned into source once and cached. Values that only change numbers (the
// matrices, material, lights, fog range, alpha reference, texture factor)
// are uniforms and never make a new program.
#include <string>

#include "platform/types.h"

namespace plat::gfx {

// Generic attribute locations shared by the generated and the translated
// vertex shaders.
enum AttribLocation : u32 {
  kAttrPosition = 0,
  kAttrBlendWeight = 1,
  kAttrNormal = 2,
  kAttrColor0 = 3,
  kAttrColor1 = 4,
  kAttrPointSize = 5,
  kAttrBlendIndices = 6,
  kAttrOther = 7,
  kAttrTexCoord0 = 8,  // 8 to 15
  kAttrCount = 16,
};
// Location of a declaration usage and index, or -1.
int attrib_location(u32 usage, u32 index);

// Everything about vertex processing that changes the program's text. Plain
// bytes so the key compares and hashes as memory.
struct FfVertexKey {
  u8 pretransformed = 0;  // XYZRHW positions
  u8 has_normal = 0;
  u8 has_color0 = 0;
  u8 has_color1 = 0;
  u8 has_psize = 0;
  u8 blend = 0;  // one blend weight between WORLD and WORLD1
  u8 lighting = 0;
  u8 specular = 0;
  u8 local_viewer = 0;
  u8 normalize = 0;
  u8 diffuse_src = 0;  // 0 material, 1 colour 1, 2 colour 2 (already resolved)
  u8 ambient_src = 0;
  u8 specular_src = 0;
  u8 emissive_src = 0;
  u8 light_type[8] = {};  // 0 off, 1 point, 2 spot, 3 directional
  u8 tex_count = 0;       // texture-coordinate sets in the vertex
  u8 tex_dims[8] = {};    // components of each set
  struct Stage {
    u8 source = 0;  // input set
    u8 gen = 0;     // 0 pass-through, 1 normal, 2 position, 3 reflection, 4 sphere map
    u8 count = 0;   // texture transform component count, 0 = no transform
    u8 pad = 0;
  } stage[8];
};

// One texture stage of the pixel pipeline.
struct FfStageKey {
  u8 color_op = 0;       // 0 = stage and the ones after it are off
  u8 color_arg[3] = {};  // arg0, arg1, arg2
  u8 alpha_op = 0;
  u8 alpha_arg[3] = {};
  u8 result_temp = 0;
  u8 tex_type = 0;   // 0 none, 1 2D, 2 cube, 3 volume
  u8 projected = 0;  // 0, or the component that divides (3 or 4)
  u8 coord = 0;      // texture-coordinate output the stage reads
};

// What the end of every pixel program does: its text holds only the fog
// and the alpha test these ask for, so a pixel pays for neither when they
// are off, and a program without the alpha test never discards (the depth
// test can then run before the program).
struct FfPostKey {
  u8 fog = 0;         // 0 none, 1 the factor the vertices give, 2 exp, 3 exp2, 4 linear of the depth
  u8 alpha_func = 8;  // D3DCMP_* of an enabled alpha test; 8 (always) for none
  u8 pad[2] = {};
};

struct FfPixelKey {
  FfStageKey stage[8];
  u8 specular_add = 0;
  u8 point_sprite = 0;
  u8 pad[2] = {};
  FfPostKey post;
};

// Whether a stage's operation or arguments read its texture.
bool stage_reads_texture(const FfStageKey& stage);

// Uniform names used by the generated programs and the post-shader code of
// translated shaders (alpha test, fog).
std::string ff_vertex_source(const FfVertexKey& key);
std::string ff_pixel_source(const FfPixelKey& key);

// The code every pixel program ends with: the fog blend and alpha test the
// key asks for, with their numbers from uniforms (kv_fog_color,
// kv_fog_params, kv_alpha_ref); `color` names the colour to finish.
std::string post_pixel_declarations();
std::string post_pixel_code(const char* color, const FfPostKey& key);
// The position fix-up every vertex program ends with: depth range, flip and
// half-pixel offset into GL's conventions; `pos` is the position in the
// original clip space.
std::string post_vertex_declarations();
std::string post_vertex_code(const char* pos);

}  // namespace plat::gfx
