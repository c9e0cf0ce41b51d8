#pragma once
// PaletteMap: a 256-colour palette and the tables that turn its indices into
// pixels for the blitters. Every table is optional and comes from the debug
// heap: `rgb` (256 red, green, blue triples), `map8` (8-bit pixels), `map16`
// (16-bit pixels) and `map32` (24- and 32-bit pixels).
#include "platform/types.h"

class VgaBuf;

class PaletteMap {
 public:
  static constexpr int kColours = 256;

  constexpr PaletteMap() = default;
  // Copies the tables given; a map is kept only together with `rgb`.
  PaletteMap(const u8* rgb, const u8* map8, const u16* map16, const u32* map32);
  // Copies `rgb` and builds the one map of the buffer's pixel size (1: map8,
  // which conversion leaves empty; 2: map16; 3 and 4: map32).
  PaletteMap(const u8* rgb, const VgaBuf& buffer);
  PaletteMap(const PaletteMap& other);
  PaletteMap& operator=(const PaletteMap&) = delete;
  ~PaletteMap() { clear(); }

  // New colours: the maps are dropped, and with a buffer its map is built.
  void set_rgb(const u8* rgb, const VgaBuf* buffer = nullptr);
  // The map of the buffer's pixel size, unless it exists.
  void build_map(const VgaBuf& buffer);
  // map32 as alpha 255, red, green, blue from the top byte down; with
  // `transparent_255` entry 255 gets alpha 0.
  void build_argb(bool transparent_255);
  // Frees the four tables.
  void clear();

  u8* rgb = nullptr;
  u8* map8 = nullptr;
  u16* map16 = nullptr;
  u32* map32 = nullptr;
};
