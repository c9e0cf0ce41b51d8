#pragma once
// The constant tables through which the engine speaks about formats: the ten
// engine vertex formats, the engine display pixel-format codes and their
// device formats, bit depths and byte sizes of device formats, primitive
// types, the dynamic index format and the blend-factor map.
#include "platform/gfx/d3d9_types.h"

struct VertexFormatInfo {
  u8 id;              // equal to the record's index
  u8 tex_coord_sets;  // count of texture-coordinate sets (read by the vertex shader builder)
  u8 prelit;          // non-zero for formats whose colour is final, without normals
  u8 no_normal;       // 1 when the vertex has no normal
  u32 stride;         // bytes per vertex
  u32 normal_offset;  // byte offset of the normal, 0 without one
  u32 fvf;            // 0 for format 7, which no FVF code describes
};

inline constexpr int kVertexFormatCount = 10;

// The record of format id 0 to 9 (callers pass only those).
const VertexFormatInfo* vertex_format_info(i8 id);
const VertexFormatInfo* vertex_format_info_0();
const VertexFormatInfo* vertex_format_info_1();
const VertexFormatInfo* vertex_format_info_2();
const VertexFormatInfo* vertex_format_info_3();
const VertexFormatInfo* vertex_format_info_4();
const VertexFormatInfo* vertex_format_info_5();
const VertexFormatInfo* vertex_format_info_6();
const VertexFormatInfo* vertex_format_info_8();
const VertexFormatInfo* vertex_format_info_9();

// Engine display pixel-format codes.
enum PixelFormatCode : i32 {
  kPixel15 = 2,        // X1R5G5B5 (A1R5G5B5 maps here too)
  kPixel16 = 3,        // R5G6B5
  kPixel24 = 5,        // R8G8B8
  kPixel32 = 7,        // X8R8G8B8
  kPixel8 = 8,         // P8, palettised
  kPixel32Alpha = 11,  // A8R8G8B8
};

// Device format to engine code; -1 for any other format.
i32 d3d_format_to_pixel_format(D3DFORMAT format);
// Engine code to device format; D3DFMT_UNKNOWN for any other code.
D3DFORMAT pixel_format_to_d3d_format(i32 code);
// 32 or 16 for the display formats, 0 for every other format.
u32 display_format_bits(D3DFORMAT format);
bool is_32bit_rgb_format(D3DFORMAT format);
// Bytes per pixel used to size surfaces and textures; the compressed formats
// count 4.
u32 d3d_format_bytes_per_pixel(D3DFORMAT format);
// The dynamic index buffer's format; the argument is not used.
D3DFORMAT index_buffer_format(u32 unused = 0);
// Engine primitive types 1 to 6 are the device's; anything else is a
// triangle list.
D3DPRIMITIVETYPE primitive_type_to_d3d(i32 type);
// The blend factor of index 0 to 15 (0 and 1 are D3DBLEND_ZERO; 14 and 15
// hold 0); other indices give 0.
u32 blend_factor(i32 index);
