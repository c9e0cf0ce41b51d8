/*
 * Loads the menu backgrounds with the firm types each suits, and answers which background a firm
 * type may use; bitmap sets and textures are fetched on first request and then kept in the record.
 */
#include "game/tables/food_menu_bg_res.h"

#include "game/tables/firm_res.h"
#include "gfx/texture_manager.h"
#include "scene/bmp_res.h"

FoodMenuBgRes food_menu_bg_res;

BmpRes* FoodMenuBg::bitmap_set() {
  if (!bitmaps) {
    bitmaps = new BmpRes;
    bitmaps->load(name);
  }
  return bitmaps;
}

Texture* FoodMenuBg::texture() {
  if (!loaded_texture) loaded_texture = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
  return loaded_texture;
}

void FoodMenuBg::release_texture() {
  if (loaded_texture) texture_manager.release_texture(loaded_texture);
  loaded_texture = nullptr;
}

void FoodMenuBgRes::init() {
  deinit();
  load_rows(kTable, 17, [](FoodMenuBg& r, const TableRow& row, i16 id) {
    row.text(r.name, 0, 8);
    r.id = id;
    r.colour = ColorRGBA(u8(row.number(8, 3)), u8(row.number(11, 3)), u8(row.number(14, 3)), 255);
  });
  // Theme rows find their background by name, so they must follow the first table; rows naming no
  // background are dropped.
  each_row_from_last(kThemeTable, 16, [this](const TableRow& row) {
    if (const i16 id = search(row.key(0, 8))) (*this)[id].firm_types.push_back(firm_res.search(row.key(8, 8)));
  });
}

void FoodMenuBgRes::deinit() {
  for (FoodMenuBg& r : records_) {
    // The record owns its bitmap set and deletes it, while the texture goes back to
    // texture_manager; both must precede clear_records.
    delete r.bitmaps;
    r.bitmaps = nullptr;
    r.release_texture();
  }
  clear_records();
}

i16 FoodMenuBgRes::search(const char* name) const { return i16(last_nocase(&FoodMenuBg::name, name)); }

bool FoodMenuBgRes::allows_firm_type(i32 id, i32 firm_type) const {
  return firm_res.unthemed_type(firm_type) || theme_allows((*this)[id].firm_types, firm_type);
}
