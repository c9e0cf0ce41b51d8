#pragma once
// The floor and wall textures a restaurant may be dressed with (globals
// `floor_texture_res` from FLOOR_T and FLOORTHM, `wall_texture_res` from
// WALL_T and WALLTHM), in the sizes they come in, with the rooms and firm
// types they suit, and the player's own bitmaps from a user folder.
#include "core/heap_array.h"
#include "game/tables/table_records.h"

struct TextureInfo {
  static constexpr int kPlaces = 6;
  char name[33];  // the texture's name; several sizes may share it
  char display[33];
  i16 width;  // in interior cells
  i16 height;
  i16 places[kPlaces];  // placement codes
  i16 price;
  HeapArray<i16> firm_types{4, "TextureTable"};
  HeapArray<i16> suppliers{4, "TextureTable"};  // furniture suppliers
};

class TextureTable : public TableRecords<TextureInfo> {
 public:
  static constexpr int kUserNameMax = 32;
  static constexpr i16 kUserSize = 2;

  TextureTable() : TableRecords("TextureTable") {}
  ~TextureTable() { deinit(); }

  // Reloads: the table, then its theme table (firm types of the first
  // record of each name), then the user bitmaps "<folder>*.bmp" the
  // texture manager can load (names starting with '.' or '_' and names of
  // more than 32 characters are left out).
  void init(const char* table, const char* theme_table, const char* user_folder);
  void deinit();

  // By name without regard to case; 0 when none.
  i16 search(const char* name) const;
  // The record of the name in exactly that size; otherwise (unless
  // `exact_only`) the one of the name whose proportions come nearest, the
  // lowest id of equals; 0 when the name is unknown or a size asked is 0.
  i16 find_sized(const char* name, i32 width, i32 height, bool exact_only) const;
  // From `start` on (1 when it names no record), wrapping, the first record
  // that allows the room and firm type; 0 when none.
  i16 next_allowed(i32 room, i32 firm_type, i32 start) const;
  bool allows(i32 id, i32 room, i32 firm_type) const;
  // True for firm types from 16 up to the number of firm types; else for an
  // empty list, firm type -1, or a listed one.
  bool allows_firm_type(i32 id, i32 firm_type) const;
  void add_supplier(i32 id, i16 supplier) { (*this)[id].suppliers.push_back(supplier); }
  bool has_supplier(i32 id, i16 supplier) const { return list_holds((*this)[id].suppliers, supplier); }
  // The name followed by "-s", the small version; valid until the next call.
  static const char* small_name(const char* name);

 private:
  void load_themes(const char* theme_table);
  void add_user_textures(const char* folder);
};

extern TextureTable floor_texture_res;
extern TextureTable wall_texture_res;
