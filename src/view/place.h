#pragma once
// A place: a location of a city that is not a restaurant (a cooking arena,
// the auditorium, the stage of the intro and the endings). It is a storey
// of its own in `floor_array` with its own scene, event script, cooking
// contest, areas and lists of the curves, decor and sub-places that belong
// to it. A top place belongs to a place building; a sub-place is made by a
// place's script and remembers its parent. Only the place the place view
// shows runs.
#include <vector>

#include "core/dyn_array.h"
#include "core/record_layout.h"
#include "game/rect_list.h"
#include "world/firm/floor.h"

class Curve;
class Decor;
class File;
class PlaceBui;
class Scene;
class ScriptStatementCompile;

// The place's fields saved as one block after the storey's (291 bytes);
// the pointer slots are written 0, or 1 where the reader makes anew what
// was there (the words are set only while the block is written).
struct PlaceBlock {
  static constexpr u32 kSize = 291;
  static constexpr i32 kScriptNameSize = 261;

  u32 scene_word = 0;
  char script_name[kScriptNameSize] = {};
  u32 script_word = 0;
  u32 texts_word = 0;
  u32 areas_word = 0;
  u32 contest_word = 0;
  i16 name_id = 0;
  u16 building = 0;
  u16 parent = 0;
  i16 player_unit = 0;
  u8 access = 0;
  u8 restart = 0;
  KV_RECORD_MEMBERS
};

class Place : public Floor, public PlaceBlock {
 public:
  static constexpr i32 kMaxScriptName = PlaceBlock::kScriptNameSize - 1;
  // The context kind its script runs in.
  static constexpr i32 kScriptContext = 3;
  static constexpr float kSceneBounds[6] = {-50000, -50000, -3000, 50000, 50000, 3000};
  // The arena models whose geometry gives the stage's walking height.
  static constexpr const char* kArenaModels[] = {"fen_arena",     "la_arena",       "rome_arena",
                                                 "cooking_arena", "ADP_HALL_arena", "auditorium_walk"};

  Place() = default;
  ~Place() override;

  // A place storey of width x height cells with the identity placement, its
  // areas, its contest and its scene.
  void init(u16 building_recno, i16 width, i16 height);
  void deinit() override;
  Place* as_place() override { return this; }
  // The storey's content, the block, the three lists, the areas and the
  // contest.
  bool write(ByteWriter& w) const override;
  // The place's directional light in the scene: brightness 0.5, turned
  // 135 degrees, tilted by `pitch`.
  static void add_scene_light(Scene& scene, float pitch);
  // False, with nothing of the place kept worth keeping, at a short or
  // damaged image, an area count below 0 or beyond the bytes, a list image
  // of another element size, or a contest image its reader refuses. Comes
  // back with a new scene when one was saved, set to restart and without a
  // compiled script.
  bool read(ByteReader& r) override;

  // ---- the family ----
  // A new place of this building in the floor array, listed here.
  Place* create_subplace(i16 width, i16 height);
  // 1-based; null outside the list or for a record that is no place.
  Place* get_subplace(i32 i) const;
  i32 subplace_count() const { return subplaces.size(); }
  u16 subplace_recno(i32 i) const;
  Place* get_parent() const;
  PlaceBui* get_place_building() const;

  // ---- areas, curves and decor ----
  // 1..max_area; null outside.
  RectList* get_area(i32 i);
  // Whether the 2 x 2 block whose top-left cell is (cx, cy) lies wholly in
  // the area; false for an area number outside 1..max_area.
  bool block_in_area(i32 area, i32 cx, i32 cy) const;
  Curve* get_curve(i32 i) const;
  i32 curve_count() const { return curves.size(); }
  i16 curve_recno(i32 i) const;
  Decor* get_decor(i32 i) const;
  i32 decor_count() const { return decors.size(); }
  u32 decor_recno(i32 i) const;
  // The decor and curve lists as the city's arrays keep them in step; a
  // removal takes the entry holding the number, found from the end.
  void list_append(bool decor_list, u32 number);
  void list_remove(bool decor_list, u32 number);

  // ---- the script ----
  bool has_cook_cont() const;
  // Ignored for no name or one of more than kMaxScriptName characters.
  void set_script_name(const char* name);
  // One frame: a pending restart first, then the start when none runs, then
  // one step of the root.
  void process_script();
  void start_script();
  void stop_script();
  bool has_script_root() const { return script != nullptr; }

  // Empties the place for a fresh start of its script.
  void clear_contents();
  // The height at which a unit walks at a world point: the stage of the last
  // arena decor's model, 0.0 off it or in a place without a contest.
  float get_unit_walk_z(float x, float y) const override;

  // ---- the Floor Map ----
  // The place takes the file's size and kinds; a file that is no Floor Map,
  // gives a side outside 1..1,024, a run of 0 or ends early is fatal, naming
  // it.
  void read_floor_map(File& file);
  void write_floor_map(File& file) const;
  // The Floor Map file's bytes, for a writer that commits them at once.
  void encode_floor_map(ByteWriter& w) const;
  // A new grid of the size keeping the old cells' kinds where they overlap;
  // new cells are WALL_CAN_SHARE on the border, OPEN inside.
  void resize_cells(i16 width, i16 height);
  // The storey's floor resized as resize_cells, its bounds taken again;
  // false (nothing changed) for a side below 1 or above the Floor Map's
  // 1,024.
  bool resize_floor(i16 width, i16 height);

  // ---- class data ----
  // PLACE maxArea of the gameplay constants; outside 1..127 is fatal.
  static void init_globals();
  static void deinit_globals() {}
  static i8 max_area;

  // The pointers of the block's slots.
  Scene* scene = nullptr;  // owned
  ScriptStatementCompile* script = nullptr;
  std::vector<RectList> areas;
  i32 cook_cont = 0;  // the contest's number with the mini-games
  DynArray curves{2, 5};
  DynArray decors{4, 20};
  DynArray subplaces{2, 5};
  // The archive lacked the name or the text did not compile: nothing is
  // asked again until a new name is set.
  u8 script_failed = 0;

 private:
  void make_scene();
  void free_scene();
  void make_areas();
};

// The storey as a place; null for none or a restaurant's storey.
Place* place_of_floor(i32 floor_recno);
