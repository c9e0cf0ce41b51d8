// Vertex format records and the format maps.
#include "gfx/format_tables.h"

#include <gtest/gtest.h>

#include "platform/gfx/d3dx9.h"

// Checks the format lookups against fixed values and against the vertex size D3DX computes from an
// FVF code. Several maps are many-to-one or partial, so fallback results are pinned beside the
// ordinary ones.
TEST(FormatTables, VertexFormatRecords) {
  for (i8 id = 0; id < kVertexFormatCount; ++id) {
    const VertexFormatInfo* v = vertex_format_info(id);
    EXPECT_EQ(v->id, id);
    EXPECT_EQ(v->prelit, id == 0 ? 1 : 0);
    // The FVF code describes the stride, except for format 9 (the code
    // covers its first 48 bytes) and format 7 (no code).
    if (id != 7) {
      EXPECT_EQ(D3DXGetFVFVertexSize(v->fvf), id == 9 ? 48u : v->stride) << int(id);
    }
    // Offset 0 doubles as the mark for a missing normal, so flag and offset must change together.
    EXPECT_EQ(v->no_normal == 1, v->normal_offset == 0) << int(id);
  }
  EXPECT_EQ(vertex_format_info(7)->fvf, 0u);
  EXPECT_EQ(vertex_format_info(7)->stride, 72u);
  EXPECT_EQ(vertex_format_info(8)->normal_offset, 16u);
  // Compares addresses: both accessors must return the same record, not equal copies.
  EXPECT_EQ(vertex_format_info_9(), vertex_format_info(9));
}

TEST(FormatTables, PixelFormatCodes) {
  EXPECT_EQ(d3d_format_to_pixel_format(D3DFMT_A1R5G5B5), 2);
  EXPECT_EQ(pixel_format_to_d3d_format(2), D3DFMT_X1R5G5B5);  // not back to the alpha format
  // Code 2 is left out because it does not round-trip for every format that maps to it.
  for (i32 code : {3, 5, 7, 8, 11}) EXPECT_EQ(d3d_format_to_pixel_format(pixel_format_to_d3d_format(code)), code);
  EXPECT_EQ(d3d_format_to_pixel_format(D3DFMT_A4R4G4B4), -1);
  EXPECT_EQ(pixel_format_to_d3d_format(4), D3DFMT_UNKNOWN);
}

TEST(FormatTables, SizesAndBits) {
  EXPECT_EQ(d3d_format_bytes_per_pixel(D3DFMT_DXT1), 4u);
  // Zero means the format is not covered here; the display lookup covers a different set, so it
  // answers 32 bits for this one and 0 for R8G8B8.
  EXPECT_EQ(d3d_format_bytes_per_pixel(D3DFMT_A2R10G10B10), 0u);
  EXPECT_EQ(display_format_bits(D3DFMT_A2R10G10B10), 32u);
  EXPECT_EQ(d3d_format_bytes_per_pixel(D3DFMT_R8G8B8), 3u);
  EXPECT_EQ(d3d_format_bytes_per_pixel(D3DFMT_D15S1), 2u);
  EXPECT_EQ(d3d_format_bytes_per_pixel(D3DFMT_A4L4), 1u);
  EXPECT_EQ(display_format_bits(D3DFMT_R8G8B8), 0u);
  EXPECT_EQ(display_format_bits(D3DFMT_A1R5G5B5), 16u);
}

TEST(FormatTables, PrimitivesIndicesAndBlendFactors) {
  EXPECT_EQ(primitive_type_to_d3d(0), D3DPT_TRIANGLELIST);
  EXPECT_EQ(primitive_type_to_d3d(7), D3DPT_TRIANGLELIST);
  EXPECT_EQ(primitive_type_to_d3d(6), D3DPT_TRIANGLEFAN);
  EXPECT_EQ(primitive_type_to_d3d(1), D3DPT_POINTLIST);
  EXPECT_EQ(index_buffer_format(123), D3DFMT_INDEX16);
  EXPECT_EQ(blend_factor(0), u32(D3DBLEND_ZERO));
  // D3DBLEND values start at 1, so 0 and 1 both give D3DBLEND_ZERO.
  EXPECT_EQ(blend_factor(1), u32(D3DBLEND_ZERO));
  EXPECT_EQ(blend_factor(2), u32(D3DBLEND_ONE));
  EXPECT_EQ(blend_factor(13), 13u);
  // 13 is the last code passed through; 14 yields 0, which is no D3DBLEND value.
  EXPECT_EQ(blend_factor(14), 0u);
}
