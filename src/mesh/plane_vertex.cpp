/*
 * Looks up the size, normal offset and FVF code of the nine mesh vertex formats in the device's
 * format table, and converts or moves arrays of such records. plane_vertex_copy chooses a
 * conversion by the format pair: pairs that share their first 36 bytes get a block copy, the
 * others a field copy through copy_each. transform_vertex_records walks records as raw bytes with
 * the same lookups, so a format of size 0 is left alone.
 */
#include "mesh/plane_vertex.h"

#include <cstring>

#include "gfx/format_tables.h"
#include "platform/math/mtk.h"

namespace {

template <typename To, typename From, typename Fn>
void copy_each(void* dst, const void* src, i32 count, Fn fn) {
  // Each target record is loaded before fn runs and stored whole afterwards, so fields that fn
  // does not assign survive. Working on local copies through memcpy means neither buffer has to be
  // aligned for its record type.
  auto* d = static_cast<u8*>(dst);
  auto* s = static_cast<const u8*>(src);
  for (i32 i = 0; i < count; ++i) {
    To to;
    From from;
    std::memcpy(&to, d + size_t(i) * sizeof(To), sizeof(To));
    std::memcpy(&from, s + size_t(i) * sizeof(From), sizeof(From));
    fn(to, from);
    std::memcpy(d + size_t(i) * sizeof(To), &to, sizeof(To));
  }
}

// The first 36 bytes (position, normal, colour, first coordinate pair).
void copy_head(void* dst, u32 dst_size, const void* src, u32 src_size, i32 count) {
  auto* d = static_cast<u8*>(dst);
  auto* s = static_cast<const u8*>(src);
  // Filling format 5 from format 1 reads every 36 bytes and writes every 72; bytes 36 to 71 of
  // each target record keep their content.
  for (i32 i = 0; i < count; ++i) std::memcpy(d + size_t(i) * dst_size, s + size_t(i) * src_size, 36);
}

}  // namespace

// The device's format table knows format 0 too (pre-transformed vertices);
// a mesh never holds it.
u32 plane_vertex_size(int format) {
  return format >= 1 && format <= kPlaneFormatCount ? vertex_format_info(i8(format))->stride : 0;
}

u32 plane_vertex_normal_offset(int format) {
  return format >= 1 && format <= kPlaneFormatCount ? vertex_format_info(i8(format))->normal_offset : 0;
}

u32 plane_vertex_fvf(int format) {
  return format >= 1 && format <= kPlaneFormatCount ? vertex_format_info(i8(format))->fvf : 0;
}

bool plane_vertex_copy(int to, void* dst, int from, const void* src, i32 count) {
  const u32 to_size = plane_vertex_size(to), from_size = plane_vertex_size(from);
  // The pair is written as two decimal digits, target first: 81 fills format 8 from format 1, and
  // 18 goes the other way.
  switch (to * 10 + from) {
    case 12:
    case 15:
    case 19:
    case 51:
    case 52:
      copy_head(dst, to_size, src, from_size, count);
      return true;
    case 18:
      copy_each<PlaneVertex1, PlaneVertex8>(dst, src, count, [](PlaneVertex1& d, const PlaneVertex8& s) {
        d.position = s.position;
        d.normal = s.normal;
        d.color = s.color;
        d.u = s.u;
        d.v = s.v;
      });
      return true;
    case 21:
      copy_each<PlaneVertex2, PlaneVertex1>(dst, src, count, [](PlaneVertex2& d, const PlaneVertex1& s) {
        d.position = s.position;
        d.normal = s.normal;
        d.color = s.color;
        for (auto& uv : d.uv) uv[0] = s.u, uv[1] = s.v;
      });
      return true;
    case 25:
      copy_each<PlaneVertex2, PlaneVertex5>(dst, src, count, [](PlaneVertex2& d, const PlaneVertex5& s) {
        d.position = s.position;
        d.normal = s.normal;
        d.color = s.color;
        for (auto& uv : d.uv) uv[0] = s.u, uv[1] = s.v;
      });
      return true;
    case 41:
      copy_each<PlaneVertex4, PlaneVertex1>(dst, src, count, [](PlaneVertex4& d, const PlaneVertex1& s) {
        d.position = s.position;
        d.color = s.color;
        d.u = s.u;
        d.v = s.v;
      });
      return true;
    case 81:
      copy_each<PlaneVertex8, PlaneVertex1>(dst, src, count, [](PlaneVertex8& d, const PlaneVertex1& s) {
        d.position = s.position;
        d.blend_weight = 1.0f;
        d.normal = s.normal;
        d.color = s.color;
        d.u = s.u;
        d.v = s.v;
      });
      return true;
    case 91:
      copy_each<PlaneVertex9, PlaneVertex1>(dst, src, count, [](PlaneVertex9& d, const PlaneVertex1& s) {
        // Format 9 begins with the same 36 bytes as a whole format 1 record; just the two extra
        // sets need constants.
        std::memcpy(&d, &s, 36);
        d.uvw2[0] = 1.0f, d.uvw2[1] = 0.0f, d.uvw2[2] = 0.0f;
        d.uv3[0] = 0.0f, d.uv3[1] = 0.0f;
      });
      return true;
    default:
      return false;
  }
}

void transform_vertex_records(u8* records, i32 count, int format, const D3DMATRIX& m) {
  const u32 stride = plane_vertex_size(format);
  // Format 7 has a size of its own, so the stride test alone would let it through.
  if (!stride || format == 7 || !records) return;
  const u32 normal = plane_vertex_normal_offset(format);
  for (i32 i = 0; i < count; ++i) {
    u8* r = records + size_t(i) * stride;
    D3DVECTOR v;
    std::memcpy(&v, r, sizeof v);
    point_transform(v, m);
    std::memcpy(r, &v, sizeof v);
    // The position sits at offset 0, so 0 can stand for a format without a normal.
    if (normal) {
      std::memcpy(&v, r + normal, sizeof v);
      vector_transform(v, m);
      std::memcpy(r + normal, &v, sizeof v);
    }
  }
}
