#pragma once
// Tables FDMNBG and FDMNBTHM (global `food_menu_bg_res`): the backgrounds
// of printed food menus, each a bitmap set and a texture of its name, a
// colour, and the firm types it suits. Sets and textures load on first use
// and are released by deinit.
#include "core/heap_array.h"
#include "game/tables/table_records.h"
#include "gfx/color_rgba.h"

class BmpRes;
class Texture;

struct FoodMenuBg {
  // The bitmap set and the texture (2D) of the background's name.
  BmpRes* bitmap_set();
  Texture* texture();
  // Gives the texture back; the next texture() loads it again.
  void release_texture();

  char name[9];
  i16 id;
  ColorRGBA colour;
  BmpRes* bitmaps = nullptr;
  Texture* loaded_texture = nullptr;
  HeapArray<i16> firm_types{4, "FoodMenuBgRes"};
};

class FoodMenuBgRes : public TableRecords<FoodMenuBg> {
 public:
  static constexpr const char* kTable = "FDMNBG";
  static constexpr const char* kThemeTable = "FDMNBTHM";

  FoodMenuBgRes() : TableRecords("FoodMenuBgRes") {}
  ~FoodMenuBgRes() { deinit(); }

  // Needs the firm codes.
  void init();
  // Releases the bitmap sets and textures in use, then the records.
  void deinit();
  // From the last, by name without regard to case; 0 when none.
  i16 search(const char* name) const;
  // True for firm types from 16 up to the number of firm types; else for an
  // empty list, firm type -1, or a listed one.
  bool allows_firm_type(i32 id, i32 firm_type) const;
};

extern FoodMenuBgRes food_menu_bg_res;
