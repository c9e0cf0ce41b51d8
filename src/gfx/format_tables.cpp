#include "gfx/format_tables.h"

namespace {

// clang-format off
constexpr VertexFormatInfo kVertexFormats[kVertexFormatCount] = {
    {0, 1, 1, 1, 28, 0, 0x144},      // XYZRHW, diffuse, one texture set
    {1, 1, 0, 0, 36, 12, 0x152},     // XYZ, normal, diffuse, one set
    {2, 5, 0, 0, 68, 12, 0x552},     // XYZ, normal, diffuse, five sets
    {3, 1, 0, 1, 28, 0, 0x10142},    // XYZ, diffuse, one set of three floats
    {4, 1, 0, 1, 24, 0, 0x142},      // XYZ, diffuse, one set
    {5, 1, 0, 0, 72, 12, 0x540452},  // XYZ, normal, diffuse, four sets, 1 to 3 of three floats
    {6, 0, 0, 1, 20, 0, 0x62},       // XYZ, point size, diffuse
    {7, 1, 0, 0, 72, 24, 0},         // no FVF code
    {8, 1, 0, 0, 40, 16, 0x156},     // XYZ and one blend weight, normal, diffuse, one set
    {9, 3, 0, 0, 56, 12, 0x40252},   // XYZ, normal, diffuse, two sets, set 1 of three floats;
                                     // the code describes the first 48 bytes
};
// clang-format on

}  // namespace

const VertexFormatInfo* vertex_format_info(i8 id) {
  // Callers pass 0 to 9; anything else falls back to the first record
  // rather than reading past the table.
  if (id < 0 || id >= kVertexFormatCount) return &kVertexFormats[0];
  return &kVertexFormats[id];
}
const VertexFormatInfo* vertex_format_info_0() { return &kVertexFormats[0]; }
const VertexFormatInfo* vertex_format_info_1() { return &kVertexFormats[1]; }
const VertexFormatInfo* vertex_format_info_2() { return &kVertexFormats[2]; }
const VertexFormatInfo* vertex_format_info_3() { return &kVertexFormats[3]; }
const VertexFormatInfo* vertex_format_info_4() { return &kVertexFormats[4]; }
const VertexFormatInfo* vertex_format_info_5() { return &kVertexFormats[5]; }
const VertexFormatInfo* vertex_format_info_6() { return &kVertexFormats[6]; }
const VertexFormatInfo* vertex_format_info_8() { return &kVertexFormats[8]; }
const VertexFormatInfo* vertex_format_info_9() { return &kVertexFormats[9]; }

i32 d3d_format_to_pixel_format(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      return kPixel15;
    case D3DFMT_R5G6B5:
      return kPixel16;
    case D3DFMT_R8G8B8:
      return kPixel24;
    case D3DFMT_X8R8G8B8:
      return kPixel32;
    case D3DFMT_P8:
      return kPixel8;
    case D3DFMT_A8R8G8B8:
      return kPixel32Alpha;
    default:
      return -1;
  }
}

D3DFORMAT pixel_format_to_d3d_format(i32 code) {
  switch (code) {
    case kPixel15:
      return D3DFMT_X1R5G5B5;
    case kPixel16:
      return D3DFMT_R5G6B5;
    case kPixel24:
      return D3DFMT_R8G8B8;
    case kPixel32:
      return D3DFMT_X8R8G8B8;
    case kPixel8:
      return D3DFMT_P8;
    case kPixel32Alpha:
      return D3DFMT_A8R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

u32 display_format_bits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2R10G10B10:
      return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      return 16;
    default:
      return 0;
  }
}

bool is_32bit_rgb_format(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

u32 d3d_format_bytes_per_pixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
      return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
      return 1;
    default:
      return 0;
  }
}

D3DFORMAT index_buffer_format(u32) { return D3DFMT_INDEX16; }

D3DPRIMITIVETYPE primitive_type_to_d3d(i32 type) {
  if (type >= 1 && type <= 6) return D3DPRIMITIVETYPE(type);
  return D3DPT_TRIANGLELIST;
}

u32 blend_factor(i32 index) {
  static constexpr u32 kMap[16] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0};
  if (index < 0 || index >= 16) return 0;
  return kMap[index];
}
