/*
 * Holds a 256-colour palette in heap tables the object owns, and derives from it the lookup table
 * for a given pixel size. The maps work as a cache: build_map fills one only while its pointer is
 * null. New colours therefore go through set_rgb, which frees the maps first; writing into rgb
 * directly leaves the existing maps stale.
 */
#include "app/palette_map.h"

#include <cstring>

#include "app/vga_buf.h"
#include "core/mem.h"

namespace {

constexpr const char* kPaletteMapSource = "engine-source\\gx3d\\vgabuf";

template <class T>
T* copy_table(const T* from) {
  T* t = static_cast<T*>(mem.add(u32(sizeof(T) * PaletteMap::kColours), kPaletteMapSource, __LINE__));
  std::memcpy(t, from, sizeof(T) * PaletteMap::kColours);
  return t;
}

template <class T>
T* new_table(u32 entries) {
  return static_cast<T*>(mem.add_clear(u32(sizeof(T) * entries), kPaletteMapSource, __LINE__));
}

// Takes the pointer by reference so that the member itself becomes null: build_map reads null as a
// table still to build, and a second clear finds nothing to free.
template <class T>
void free_table(T*& t) {
  if (t) mem.del(t, kPaletteMapSource, __LINE__);
  t = nullptr;
}

}  // namespace

PaletteMap::PaletteMap(const u8* rgb_src, const u8* map8_src, const u16* map16_src, const u32* map32_src) {
  if (!rgb_src) return;
  rgb = new_table<u8>(kColours * 3);
  std::memcpy(rgb, rgb_src, kColours * 3);
  if (map8_src) map8 = copy_table(map8_src);
  if (map16_src) map16 = copy_table(map16_src);
  if (map32_src) map32 = copy_table(map32_src);
}

PaletteMap::PaletteMap(const u8* rgb_src, const VgaBuf& buffer) {
  if (!rgb_src) return;
  set_rgb(rgb_src, &buffer);
}

PaletteMap::PaletteMap(const PaletteMap& other) {
  if (other.rgb) {
    rgb = new_table<u8>(kColours * 3);
    std::memcpy(rgb, other.rgb, kColours * 3);
  }
  if (other.map8) map8 = copy_table(other.map8);
  if (other.map16) map16 = copy_table(other.map16);
  if (other.map32) map32 = copy_table(other.map32);
}

void PaletteMap::clear() {
  free_table(rgb);
  free_table(map8);
  free_table(map16);
  free_table(map32);
}

void PaletteMap::set_rgb(const u8* rgb_src, const VgaBuf* buffer) {
  if (!rgb) rgb = new_table<u8>(kColours * 3);
  // The source may overlap rgb, hence memmove. Passing rgb itself skips the copy but still drops
  // the maps, which suits an edit made in place.
  if (rgb_src && rgb_src != rgb) std::memmove(rgb, rgb_src, kColours * 3);
  free_table(map8);
  free_table(map16);
  free_table(map32);
  if (buffer) build_map(*buffer);
}

void PaletteMap::build_map(const VgaBuf& buffer) {
  if (!rgb) return;
  switch (buffer.bytes_per_pixel) {
    case 1:
      // The 8-bit conversion has nothing to convert: the table stays zeroed.
      if (!map8) {
        map8 = new_table<u8>(kColours);
        buffer.palette_to_pixels8(rgb, kColours, map8);
      }
      break;
    case 2:
      if (!map16) {
        map16 = new_table<u16>(kColours);
        buffer.palette_to_pixels16(rgb, kColours, map16);
      }
      break;
    case 3:
    case 4:
      if (!map32) {
        map32 = new_table<u32>(kColours);
        buffer.palette_to_pixels32(rgb, kColours, map32);
      }
      break;
    default:
      break;
  }
}

// Overwrites a map32 from build_map; a later build_map for 3 or 4 bytes keeps this version.
void PaletteMap::build_argb(bool transparent_255) {
  if (!map32) map32 = new_table<u32>(kColours);
  for (int i = 0; i < kColours; ++i) {
    u32 r = rgb ? rgb[3 * i] : 0, g = rgb ? rgb[3 * i + 1] : 0, b = rgb ? rgb[3 * i + 2] : 0;
    // Colour (10, 20, 30) gives 0xFF0A141E; as entry 255 made transparent it becomes 0x000A141E.
    map32[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
  if (transparent_255) map32[255] &= 0x00FFFFFFu;
}
