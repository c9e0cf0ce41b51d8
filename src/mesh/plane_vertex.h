#pragma once
// The nine vertex record formats of a mesh and the record copies between
// them. Records are little-endian floats and words at fixed offsets; a
// colour is a device colour (bytes blue, green, red, alpha in memory).
#include <cstddef>

#include "platform/d3d_types.h"
#include "platform/math/d3dx_math.h"
#include "platform/types.h"

// 1: lit vertex with one coordinate pair.
struct PlaneVertex1 {
  D3DVECTOR position;
  D3DVECTOR normal;
  D3DCOLOR color;
  float u, v;
};

// 2: five coordinate pairs.
struct PlaneVertex2 {
  D3DVECTOR position;
  D3DVECTOR normal;
  D3DCOLOR color;
  float uv[5][2];
};

// 3: unlit, one three-component coordinate (cube maps).
struct PlaneVertex3 {
  D3DVECTOR position;
  D3DCOLOR color;
  float u, v, w;
};

// 4: unlit with one coordinate pair.
struct PlaneVertex4 {
  D3DVECTOR position;
  D3DCOLOR color;
  float u, v;
};

// 5: tangent frame for per-pixel lighting.
struct PlaneVertex5 {
  D3DVECTOR position;
  D3DVECTOR normal;
  D3DCOLOR color;
  float u, v;
  D3DVECTOR tangent;
  D3DVECTOR unit_normal;
  D3DVECTOR binormal;
};

// 6: point sprite.
struct PlaneVertex6 {
  D3DVECTOR position;
  float point_size;
  D3DCOLOR color;
};

// 7: two bones, deformed by the skinning vertex shader. The bone fields
// hold three times the node index (the bone's first constant register).
struct PlaneVertex7 {
  D3DVECTOR position_a;
  D3DVECTOR position_b;
  D3DVECTOR normal_a;
  D3DVECTOR normal_b;
  u16 bone_a3;
  u16 bone_b3;
  float weight_a;
  float weight_b;
  D3DCOLOR color;
  float u, v;
};

// 8: one blend weight.
struct PlaneVertex8 {
  D3DVECTOR position;
  float blend_weight;
  D3DVECTOR normal;
  D3DCOLOR color;
  float u, v;
};

// 9: three coordinate sets (the second of three components).
struct PlaneVertex9 {
  D3DVECTOR position;
  D3DVECTOR normal;
  D3DCOLOR color;
  float u, v;
  float uvw2[3];
  float uv3[2];
};

static_assert(sizeof(PlaneVertex1) == 36 && sizeof(PlaneVertex2) == 68);
static_assert(sizeof(PlaneVertex3) == 28 && sizeof(PlaneVertex4) == 24);
static_assert(sizeof(PlaneVertex5) == 72 && sizeof(PlaneVertex6) == 20);
static_assert(sizeof(PlaneVertex7) == 72 && sizeof(PlaneVertex8) == 40);
static_assert(sizeof(PlaneVertex9) == 56);
static_assert(offsetof(PlaneVertex5, tangent) == 36 && offsetof(PlaneVertex5, binormal) == 60);
static_assert(offsetof(PlaneVertex7, bone_a3) == 48 && offsetof(PlaneVertex7, color) == 60);
static_assert(offsetof(PlaneVertex8, normal) == 16 && offsetof(PlaneVertex9, uv3) == 48);

inline constexpr int kPlaneFormatCount = 9;

// From the device's vertex format table, for formats 1 to 9 (0 outside):
// the record size, the byte offset of the normal (0 when the format has
// none: 3, 4 and 6) and the FVF code (0 for format 7).
u32 plane_vertex_size(int format);
u32 plane_vertex_normal_offset(int format);
u32 plane_vertex_fvf(int format);

// Fills count records of format `to` from records of format `from` by the
// copy of that pair. Fields that the copy does not name are left as they
// are. False (nothing written) for a pair without a copy.
bool plane_vertex_copy(int to, void* dst, int from, const void* src, i32 count);

// Moves count records of a one-position format by m: the position as a
// point and, where the format has one, the normal as a direction. Format 7
// (positions in two bone spaces) and formats outside 1 to 9 are left alone.
void transform_vertex_records(u8* records, i32 count, int format, const D3DMATRIX& m);
